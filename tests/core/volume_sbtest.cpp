// Volume records, attribute words and the cluster file-system role on real volumes in the
// appliance sandbox.
#include "support/files.h"
#include "support/loopdev.h"
#include "support/sandbox.h"

#include <vlibc/error.h>
#include <vlibc/fs.h>
#include <vlibc/volume.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/xattr.h>
#include <vector>

namespace vt = vels::test;

namespace {

constexpr const char *kTable = "/run/velsstorage/volumetab";
constexpr const char *kGlusterConf = "/var/packages/Brickmont/etc/velsgluster.conf";

// Builds one table line: device, mount point, status, task, location, container. Task and
// container are fixed, so tests vary the other four.
std::string Row(const std::string &dev, const std::string &mnt, const char *status,
                const char *loc) {
    return dev + " " + mnt + " " + status + " none " + loc + " cnr-internal\n";
}

// Keeps the order of the list, which the tests compare; a null list gives an empty vector.
std::vector<std::string> MountPoints(const VOLUME_INFO *p) {
    std::vector<std::string> out;
    for (; p != nullptr; p = p->pNext)
        out.push_back(p->szMountPoint);
    return out;
}

using InfoList = vlibc::VolumeInfoListPtr;

// Stores exactly value.size() bytes, so a terminator reaches the attribute only when the string
// itself contains it. Flag 0 creates the attribute or replaces it.
void SetAttr(const std::string &root, const std::string &value) {
    ASSERT_EQ(setxattr(root.c_str(), "user.vels.vol.attr", value.data(), value.size(), 0), 0)
        << root;
}

TEST(VLIBVolumeMountVolInfoEnum, RecordsSortedByNumber) {
    VELS_REQUIRE_SANDBOX();
    auto v2 = vt::LoopImage::Mounted("ext4", "/volume2");
    auto v1 = vt::LoopImage::Mounted("ext4", "/volume1");
    auto v3 = vt::LoopImage::Mounted("ext2", "/volume3", true);
    auto usb = vt::LoopImage::Mounted("ext4", "/volumeUSB1/usbshare");
    // The rows stand in the order 2, 4, 1, USB, 3, so neither the file's order nor its reverse
    // passes for a sorted result. /volume4 has a row but no mount.
    vt::WriteFile(kTable, Row(v2->device(), "/volume2", "crashed", "loc-internal") +
                              Row("/dev/md9", "/volume4", "normal", "loc-eunit") +
                              Row(v1->device(), "/volume1", "normal", "loc-internal") +
                              Row(usb->device(), "/volumeUSB1/usbshare", "normal", "loc-usb") +
                              Row(v3->device(), "/volume3", "normal", "loc-internal"));

    InfoList list(VLIBVolumeMountVolInfoEnum(0, 0));
    // A volume in the table that is not mounted is reported in its record and leaves no error
    // behind.
    EXPECT_EQ(VLIBCErrGet(), 0);
    ASSERT_EQ(MountPoints(list.get()),
              (std::vector<std::string>{"/volume1", "/volume2", "/volume3", "/volume4"}));
    // The crashed /volume2 is mounted like /volume1 yet has to come back as not writable, so the
    // table's status counts as well as the mount. The ext2 volume is expected under FS_TYPE_EXT3.
    struct Want {
        int num, mounted, writable, fsType;
    } want[] = {
        {1, 1, 1, FS_TYPE_EXT4},
        {2, 1, 0, FS_TYPE_EXT4}, // crashed
        {3, 1, 0, FS_TYPE_EXT3}, // read-only
        {4, 0, 0, -1},           // not mounted
    };
    const VOLUME_INFO *p = list.get();
    for (const auto &w : want) {
        // A list that is too short ends the test here, before the record is read.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->volNum, w.num);
        EXPECT_EQ(p->volKind, VOLUME_KIND_INTERNAL);
        EXPECT_EQ(p->mounted, w.mounted) << w.num;
        EXPECT_EQ(p->writable, w.writable) << w.num;
        EXPECT_EQ(p->fsType, w.fsType) << w.num;
        EXPECT_EQ(p->containerType, VOLUME_CNR_INTERNAL);
        if (w.mounted) {
            EXPECT_EQ(p->availBytes, VLIBFSGetAvailSize(p->szMountPoint)) << w.num;
            EXPECT_GT(p->totalBytes, p->availBytes) << w.num;
        } else {
            EXPECT_EQ(p->totalBytes, 0u);
        }
        p = p->pNext;
    }
    EXPECT_STREQ(list.get()->szDevPath, v1->device().c_str());

    // External volumes follow the internal ones.
    InfoList all(VLIBVolumeMountVolAllEnum(0, VOLUME_LOC_INTERNAL | VOLUME_LOC_USB, 0));
    EXPECT_EQ(MountPoints(all.get()),
              (std::vector<std::string>{"/volume1", "/volume2", "/volume3", "/volume4",
                                        "/volumeUSB1/usbshare"}));
    // The limit takes effect before the sort: applied to the sorted list, it would give /volume1.
    InfoList first(VLIBVolumeMountVolInfoEnum(1, 0));
    // The table list holds the rows newest first, so the one record made is the file's last row.
    EXPECT_EQ(MountPoints(first.get()), (std::vector<std::string>{"/volume3"}));
}

TEST(VLIBVolumeAttributeGet, WordFromTheRootsExtendedAttribute) {
    VELS_REQUIRE_SANDBOX();
    auto v1 = vt::LoopImage::Mounted("ext4", "/volume1");
    // The attribute sits on /volume1 while the query names a directory two levels down, so the
    // call has to find the volume's root from the path.
    vt::MkdirP("/volume1/share/dir");
    struct Case {
        const char *value; // nullptr: none set
        // Number of bytes stored, which decides whether the literal's terminator goes along. For
        // "12" with size 2 there is none, and a reader that dropped the last byte unseen would
        // answer 1.
        size_t size;
        int rc, attr;
    } cases[] = {
        {nullptr, 0, 0, VOLUME_ATTR_DEFAULT},
        {"3", 2, 0, 3}, // stored with its terminator
        {"3", 1, 0, 3}, // stored without it: the digit stays
        {"12", 2, 0, 12},
        {"abc", 4, -1, 0},
    };
    for (const auto &c : cases) {
        // The first pass has nothing to remove, so the result is not checked.
        removexattr("/volume1", "user.vels.vol.attr");
        if (c.value != nullptr)
            SetAttr("/volume1", std::string(c.value, c.size));
        // -5 is no expected answer, so a call that returns 0 without writing the word is noticed.
        int attr = -5;
        EXPECT_EQ(VLIBVolumeAttributeGet("/volume1/share/dir", &attr), c.rc)
            << (c.value ? c.value : "none");
        if (c.rc == 0) {
            EXPECT_EQ(attr, c.attr) << (c.value ? c.value : "none");
        }
    }
    // USB volumes are not examined.
    int attr = -5;
    // No USB volume is mounted in this test; the path alone leads to the default.
    EXPECT_EQ(VLIBVolumeAttributeGet("/volumeUSB1/usbshare/x", &attr), 0);
    EXPECT_EQ(attr, VOLUME_ATTR_DEFAULT);
}

TEST(VLIBVolumeAttributeGet, HiddenVolumesSkippedUnlessAsked) {
    VELS_REQUIRE_SANDBOX();
    auto v1 = vt::LoopImage::Mounted("ext4", "/volume1");
    auto v2 = vt::LoopImage::Mounted("ext4", "/volume2");
    vt::WriteFile(kTable, Row(v1->device(), "/volume1", "normal", "loc-internal") +
                              Row(v2->device(), "/volume2", "normal", "loc-internal"));
    // The length is passed because a string built from the bare literal would stop at the
    // terminator.
    SetAttr("/volume1", std::string("3\0", 2)); // with its terminator
    InfoList plain(VLIBVolumeMountVolInfoEnum(0, 0));
    EXPECT_EQ(MountPoints(plain.get()), (std::vector<std::string>{"/volume2"}));
    InfoList asked(VLIBVolumeMountVolInfoEnum(0, VOLUME_OPT_KEEP_HIDDEN));
    EXPECT_EQ(MountPoints(asked.get()), (std::vector<std::string>{"/volume1", "/volume2"}));
}

TEST(VLIBGlusterConfGet, BricksCountOnlyOnStorageNodes) {
    VELS_REQUIRE_SANDBOX();
    auto v1 = vt::LoopImage::Mounted("ext4", "/volume1");
    vt::MkdirP("/volume1/@brick");
    vt::WriteFile(kTable, Row(v1->device(), "/volume1", "normal", "loc-internal"));

    // Both conditions must hold. Role 1 has the storage-node bit but the unit has not joined; 2
    // (binary 10) and 16 (binary 10000) lack the bit; 3 (binary 11) has it on a joined unit.
    struct Case {
        const char *joined;
        const char *role;
        int used;
    } cases[] = {
        {"no", "1", 0},
        {"YES", "2", 0}, // no storage-node bit
        {"yes", "16", 0},
        {"yes", "3", 1},
    };
    // Both files are rewritten on each pass, so an answer remembered from the first row would fail
    // the last one.
    for (const auto &c : cases) {
        vt::WriteSettings("/etc/velsinfo.conf", {{"join_vxo_cms", c.joined}});
        vt::WriteSettings(kGlusterConf, {{"role", c.role}, {"gluster_id", "cafe01"}});
        EXPECT_EQ(VLIBVolumeIsUsedByGlusterfs("/volume1/share"), c.used)
            << c.joined << " " << c.role;
        InfoList plain(VLIBVolumeMountVolInfoEnum(0, 0));
        // /volume1 is the one volume in the table, so skipping it leaves a null list.
        // VOLUME_OPT_KEEP_BRICKS brings it back.
        EXPECT_EQ(plain.get() == nullptr, c.used == 1) << c.role;
        InfoList kept(VLIBVolumeMountVolInfoEnum(0, VOLUME_OPT_KEEP_BRICKS));
        EXPECT_NE(kept.get(), nullptr) << c.role;
    }
    char id[64] = "";
    EXPECT_GT(VLIBGlusterIdGet(id, sizeof(id)), 0);
    EXPECT_STREQ(id, "cafe01");
    // The buffer's size is judged, not the length of the id: 63 bytes are refused although
    // "cafe01" needs seven.
    EXPECT_EQ(VLIBGlusterIdGet(id, 63), -1);
}

TEST(VLIBGlusterConfGet, MissingBufferIsRefused) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings(kGlusterConf, {{"role", "1"}});
    EXPECT_EQ(VLIBGlusterConfGet("role", nullptr, 8), -1);
    EXPECT_EQ(VLIBGlusterConfGet(nullptr, nullptr, 0), -1);
    char role[8];
    // The result is 2 for a value of one character, so callers must not take it for the string's
    // length.
    EXPECT_EQ(VLIBGlusterConfGet("role", role, sizeof(role)), 2);
    EXPECT_STREQ(role, "1");
}

} // namespace
