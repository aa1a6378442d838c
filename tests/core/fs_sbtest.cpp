// File-system records and mount enumeration over real mounts in the appliance sandbox.
#include "support/files.h"
#include "support/loopdev.h"
#include "support/sandbox.h"

#include <vlibc/fs.h>
#include <vlibc/list.h>
#include <vlibc/owners.hpp>

#include "support/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <vector>

namespace vt = vels::test;

namespace {

// A tmpfs mounted for the test's lifetime.
class Tmpfs {
  public:
    explicit Tmpfs(const std::string &dir) : dir_(dir) {
        vt::MkdirP(dir_);
        if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=4m") != 0)
            throw std::runtime_error("mount tmpfs " + dir_);
    }
    ~Tmpfs() { umount2(dir_.c_str(), MNT_DETACH); }
    Tmpfs(const Tmpfs &) = delete;
    Tmpfs &operator=(const Tmpfs &) = delete;

  private:
    std::string dir_;
};

using List = vlibc::SzListPtr;

List MakeList(const std::vector<std::string> &items) {
    VLIBSZLIST *l = VLIBCSzListAlloc(512);
    for (const auto &s : items)
        VLIBCSzListPush(&l, s.c_str());
    return List(l);
}

using vels::test::Entries;

uint64_t TotalBytes(const std::string &path) {
    struct statfs st {};
    if (statfs(path.c_str(), &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.f_bsize) * st.f_blocks;
}

TEST(FSInfoGetAll, RecordsOfRealMounts) {
    VELS_REQUIRE_SANDBOX();
    auto v1 = vt::LoopImage::Mounted("ext4", "/volume1");
    auto v2 = vt::LoopImage::Mounted("ext2", "/volume2");
    auto usb = vt::LoopImage::Mounted("ext4", "/volumeUSB1/usbshare", true);
    Tmpfs tmp("/volume3");
    vt::MkdirP("/volume4");

    List paths = MakeList({"/volume1", "/volume2", "/volume4", "/volumeUSB1/usbshare", "/volume3"});
    FS_INFO **all = nullptr;
    ASSERT_EQ(FSInfoGetAll(paths.get(), &all), 4);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all[2], nullptr); // not a mount point

    struct Want {
        int slot;
        std::string device;
        int type;
        int state;
    } want[] = {
        {0, v1->device(), FS_TYPE_EXT4, FS_STATE_RW},
        {1, v2->device(), FS_TYPE_EXT3, FS_STATE_RW},
        {3, usb->device(), FS_TYPE_EXT4, FS_STATE_RO},
        {4, "tmpfs", FS_TYPE_EXT3, FS_STATE_RW},
    };
    for (const auto &w : want) {
        const FS_INFO *info = all[w.slot];
        ASSERT_NE(info, nullptr) << w.slot;
        const std::string path = VLIBCSzListGet(paths.get(), w.slot);
        EXPECT_EQ(info->szMountPoint, path);
        EXPECT_EQ(info->szDevice, w.device) << path;
        EXPECT_EQ(info->type, w.type) << path;
        EXPECT_EQ(info->state, w.state) << path;
        EXPECT_EQ(info->totalBytes, TotalBytes(path)) << path;
        EXPECT_EQ(info->availBytes, VLIBFSGetAvailSize(path.c_str())) << path;
        EXPECT_GT(info->availBytes, 0u) << path;
        EXPECT_GE(info->totalInodes, info->freeInodes) << path;
    }
    for (int i = 0; i < 5; ++i)
        FSInfoFree(all[i]);
    free(all);

    vlibc::FsInfoPtr one;
    ASSERT_EQ(FSInfoGet("/volume2", vlibc::InOut(one)), 1);
    EXPECT_EQ(one->szDevice, v2->device());
}

TEST(FSInfoGetAll, StackedMountsDescribeTheVisibleOne) {
    VELS_REQUIRE_SANDBOX();
    // A tmpfs below, the volume's ext4 on top of it: only the ext4 is visible at /volume1.
    Tmpfs below("/volume1");
    auto top = vt::LoopImage::Mounted("ext4", "/volume1");
    vlibc::FsInfoPtr info;
    ASSERT_EQ(FSInfoGet("/volume1", vlibc::InOut(info)), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->szDevice, top->device());
    EXPECT_EQ(info->type, FS_TYPE_EXT4);
    EXPECT_EQ(info->totalBytes, TotalBytes("/volume1"));
    info.reset();

    // And the other way round: a read-only ext4 covered by a tmpfs.
    auto low = vt::LoopImage::Mounted("ext4", "/volume2", true);
    Tmpfs cover("/volume2");
    ASSERT_EQ(FSInfoGet("/volume2", vlibc::InOut(info)), 1);
    EXPECT_STREQ(info->szDevice, "tmpfs");
    EXPECT_EQ(info->state, FS_STATE_RW);
    EXPECT_EQ(info->type, FS_TYPE_EXT3);
}

TEST(FSInfoGetAll, PathListedTwiceTakesOneSlotPerMountLine) {
    VELS_REQUIRE_SANDBOX();
    // Two lines for /volume1 (stacked), one for /volume2: each line fills one slot of its path.
    Tmpfs below("/volume1");
    auto top = vt::LoopImage::Mounted("ext4", "/volume1");
    Tmpfs single("/volume2");
    List paths = MakeList({"/volume2", "/volume1", "/volume2", "/volume1"});
    FS_INFO **all = nullptr;
    ASSERT_EQ(FSInfoGetAll(paths.get(), &all), 3);
    ASSERT_NE(all, nullptr);
    ASSERT_NE(all[0], nullptr);
    EXPECT_STREQ(all[0]->szDevice, "tmpfs");
    EXPECT_EQ(all[2], nullptr);
    for (int slot : {1, 3}) {
        ASSERT_NE(all[slot], nullptr) << slot;
        EXPECT_EQ(all[slot]->szDevice, top->device()) << slot;
        EXPECT_EQ(all[slot]->type, FS_TYPE_EXT4) << slot;
    }
    for (int i = 0; i < 4; ++i)
        FSInfoFree(all[i]);
    free(all);
}

TEST(VLIBFSPathEnum, VolumesByPrefixAndMode) {
    VELS_REQUIRE_SANDBOX();
    auto v1 = vt::LoopImage::Mounted("ext4", "/volume1");
    auto usb = vt::LoopImage::Mounted("ext4", "/volumeUSB1/usbshare");
    auto ro = vt::LoopImage::Mounted("ext2", "/volume2", true);
    Tmpfs other("/volatile");

    struct Case {
        uint32_t flags;
        std::vector<std::string> want;
    } cases[] = {
        {FS_FILTER_RW, {"/volume1", "/volumeUSB1/usbshare"}},
        {FS_FILTER_RO, {"/volume2"}},
        {0, {"/volume1", "/volumeUSB1/usbshare", "/volume2"}},
    };
    for (const auto &c : cases) {
        VLIB_FS_FILTER filter{"/volume", c.flags};
        List list = MakeList({"kept"});
        VLIBSZLIST *raw = list.release();
        ASSERT_EQ(VLIBFSPathEnum(&filter, &raw), 0);
        list.reset(raw);
        std::vector<std::string> want = c.want;
        want.insert(want.begin(), "kept"); // appended after what the list held
        EXPECT_EQ(Entries(list.get()), want) << c.flags;
    }

    List all = MakeList({});
    VLIBSZLIST *raw = all.release();
    ASSERT_EQ(VLIBFSPathEnum(nullptr, &raw), 0);
    all.reset(raw);
    std::vector<std::string> got = Entries(all.get());
    EXPECT_NE(std::find(got.begin(), got.end(), "/volatile"), got.end());
}

} // namespace
