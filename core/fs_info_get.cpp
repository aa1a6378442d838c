// Records of mounted file systems from the mount table and statfs.
#include "fs_internal.h"
#include "vlibc_log.h"
#include "vlibc_paths.h"

#include <vlibc/error.h>
#include <vlibc/fs.h>
#include <vlibc/list.h>
#include <vlibc/owners.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/vfs.h>
#include <unordered_map>
#include <vector>

namespace {

using vlibc::fs::MountLine;

void CopyTruncated(char *dst, size_t size, const std::string &src) {
    size_t n = src.size() < size - 1 ? src.size() : size - 1;
    memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

// The record of the mount visible at path (the last line of the table for that directory), or
// nullptr when it has none, is aufs, cannot be statfs-ed or is of no known type. Throws
// std::bad_alloc when the record cannot be allocated.
FS_INFO *MakeRecord(const char *path, const MountLine &line) {
    if (line.type == "aufs")
        return nullptr;
    vlibc::FsInfoPtr info(static_cast<FS_INFO *>(calloc(1, sizeof(FS_INFO))));
    if (!info) {
        VLIBC_LOG_ERR("Failed to calloc for %s", path);
        VLIBC_ERR_SET(ERR_OUT_OF_MEMORY);
        throw std::bad_alloc();
    }
    CopyTruncated(info->szMountPoint, sizeof(info->szMountPoint), path);
    CopyTruncated(info->szDevice, sizeof(info->szDevice), line.device);
    info->state = vlibc::fs::StateFromOptions(line.options);

    struct statfs st {};
    if (statfs(path, &st) != 0) {
        VLIBC_LOG_ERR("Failed to statfs %s", path);
        return nullptr;
    }
    int type = vlibc::fs::TypeCode(line.type, static_cast<uint64_t>(st.f_type));
    if (type < 0)
        return nullptr;
    info->type = type;
    info->availBytes = static_cast<uint64_t>(st.f_bsize) * st.f_bavail;
    info->totalBytes = static_cast<uint64_t>(st.f_bsize) * st.f_blocks;
    info->freeInodes = st.f_ffree;
    info->totalInodes = st.f_files;
    return info.release();
}

} // namespace

extern "C" void FSInfoFree(FS_INFO *pInfo) {
    free(pInfo);
}

extern "C" int FSInfoGetAll(const VLIBSZLIST *pList, FS_INFO ***pppInfo) {
    if (pList == nullptr || pppInfo == nullptr) {
        VLIBC_LOG_ERR("null input found in FSInfoGetAll()");
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        if (pppInfo != nullptr)
            *pppInfo = nullptr;
        return -1;
    }
    *pppInfo = nullptr;
    const int count = pList->count;
    try {
        // Each mount line (aufs lines aside) claims one empty slot of its directory, searching
        // round the list from the slot of the previous match, so a path listed twice is filled
        // only when two lines name it. Several mounts may be stacked on one directory: only the
        // last one is visible, so it alone describes that directory in every slot it claimed
        // (device, options and type as well as the statfs sizes).
        std::unordered_map<std::string, MountLine> visible;
        std::vector<bool> claimed(static_cast<size_t>(count > 0 ? count : 0), false);
        int previous = 0;
        if (!vlibc::fs::ForEachMount(VLIBC_PATH_PROC_MOUNTS, [&](const MountLine &l) {
                visible[l.dir] = l;
                if (l.type == "aufs")
                    return true;
                for (int k = 0; k < count; ++k) {
                    const int i = (previous + k) % count;
                    if (!claimed[static_cast<size_t>(i)] && l.dir == pList->entries[i]) {
                        claimed[static_cast<size_t>(i)] = true;
                        previous = i;
                        break;
                    }
                }
                return true;
            })) {
            VLIBC_LOG_ERR("Failed to open /proc/mounts, errno=%m");
            return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
        }
        vlibc::FreePtr<FS_INFO *> slots(
            static_cast<FS_INFO **>(calloc(count > 0 ? count : 1, sizeof(FS_INFO *))));
        if (!slots) {
            VLIBC_LOG_ERR("Failed to calloc for FS_INFO pointer array");
            return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
        }
        // Owned here until every record is made: a failure to make one frees the others.
        std::vector<vlibc::FsInfoPtr> records(static_cast<size_t>(count > 0 ? count : 0));
        int filled = 0;
        for (int i = 0; i < count; ++i) {
            if (!claimed[static_cast<size_t>(i)])
                continue;
            const char *path = pList->entries[i];
            auto it = visible.find(path);
            if (it == visible.end())
                continue;
            records[static_cast<size_t>(i)].reset(MakeRecord(path, it->second));
            if (records[static_cast<size_t>(i)])
                ++filled;
        }
        for (int i = 0; i < count; ++i)
            slots.get()[i] = records[static_cast<size_t>(i)].release();
        *pppInfo = slots.release();
        return filled;
    } catch (const std::bad_alloc &) {
        if (VLIBCErrGet() != ERR_OUT_OF_MEMORY)
            VLIBC_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
}

extern "C" int FSInfoGet(const char *szPath, FS_INFO **ppInfo) {
    if (szPath == nullptr || ppInfo == nullptr) {
        VLIBC_LOG_ERR("bad parameter");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    vlibc::SzListPtr list(VLIBCSzListAlloc(LIST_MIN_SIZE));
    if (!list)
        return -1;
    if (VLIBCSzListPush(vlibc::InOut(list), szPath) < 0)
        return -1;
    vlibc::FreePtr<FS_INFO *> slots;
    int rc = FSInfoGetAll(list.get(), vlibc::InOut(slots));
    if (!slots)
        VLIBC_LOG_ERR("FSInfoGetAll(): rgpFSInfo is NULL");
    else
        *ppInfo = slots.get()[0];
    return rc;
}
