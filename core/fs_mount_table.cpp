// Reading "/proc/mounts" and classifying its lines.
#include "fs_internal.h"

#include <vlibc/fs.h>

#include <array>
#include <cstdio>
#include <memory>
#include <mntent.h>
#include <string_view>
#include <vlibc/owners.hpp>

namespace vlibc::fs {

bool ForEachMount(const char *path, const std::function<bool(const MountLine &)> &visit) {
    // endmntent does no more than close the stream.
    vlibc::UniqueFile fp(setmntent(path, "re"));
    if (!fp)
        return false;
    std::array<char, 4096> buf{};
    struct mntent ent {};
    while (getmntent_r(fp.get(), &ent, buf.data(), static_cast<int>(buf.size())) != nullptr) {
        MountLine line{ent.mnt_fsname, ent.mnt_dir, ent.mnt_type, ent.mnt_opts};
        if (!visit(line))
            break;
    }
    return true;
}

int StateFromOptions(const std::string &options) {
    std::string_view o(options);
    if (o.starts_with("ro") || o.find("corrupt") != std::string_view::npos)
        return FS_STATE_RO;
    return FS_STATE_RW;
}

int TypeCode(const std::string &type, uint64_t magic) {
    struct Named {
        std::string_view name;
        int code;
    };
    static constexpr Named kNamed[] = {
        {"ext4", FS_TYPE_EXT4},
        {"fuse.glusterfs", FS_TYPE_GLUSTERFS},
        {"fuse.gvfsd-fuse", FS_TYPE_GVFS},
        {"fuse.velsbkupvfs", FS_TYPE_BKUPVFS},
        {"fuseblk.ntfs", FS_TYPE_NTFS},
        {"fuse.ntfs", FS_TYPE_NTFS},
        {"fuse.velsdedup-fused", FS_TYPE_DEDUP},
    };
    for (const auto &n : kNamed)
        if (type == n.name)
            return n.code;

    struct Magic {
        uint64_t magic;
        int code;
    };
    static constexpr Magic kMagic[] = {
        {0x4D44, FS_TYPE_FAT},       {0xEF53, FS_TYPE_EXT3},      {0x01021994, FS_TYPE_EXT3},
        {0x9123683E, FS_TYPE_BTRFS}, {0x5346544E, FS_TYPE_NTFS},  {0xFE534D42, FS_TYPE_CIFS},
        {0xFF534D42, FS_TYPE_CIFS},  {0x482B, FS_TYPE_HFSPLUS},   {0x9660, FS_TYPE_ISO9660},
        {0x15013346, FS_TYPE_UDF},   {0x24051905, FS_TYPE_UBIFS}, {0x61756673, FS_TYPE_AUFS},
        {0x6969, FS_TYPE_NFS},       {0x2011BAB0, FS_TYPE_EXFAT},
    };
    // statfs reports the magic in a signed word on some ABIs: compare the low 32 bits.
    const uint64_t m = magic & 0xFFFFFFFFu;
    for (const auto &k : kMagic)
        if (m == k.magic)
            return k.code;
    return -1;
}

} // namespace vlibc::fs
