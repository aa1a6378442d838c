// The flash partition update on real MTD devices in the appliance VM: the kernel's mtdram flash
// divided into eight partitions (BLKPG on the whole device), real MEMGETINFO, real writes, every
// partition's bytes read back through the whole device. The msys driver's own format and
// partition requests are the maker's: the real kernel refuses them (ENOTTY), which one case
// shows; the rollback case answers them through the device stand-in over /dev/mtd0, whose data
// go to the real partition 0.
#include "support/devicefile.h"
#include "support/files.h"
#include "support/sandbox.h"
#include "support/syslog.h"
#include "support/vm.h"

#include <updt/boot_loader.h>
#include <updt/flash.h>
#include <updt/updater.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/blkpg.h>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vt = vels::test;

namespace {

constexpr uint32_t kBlock = 16384;
constexpr uint32_t kPartBlocks = 4;
constexpr uint32_t kPartBytes = kPartBlocks * kBlock;
constexpr int kParts = UPDT_MTD_PATCH_MAX;
constexpr const char *kUpdateDir = "/volume1/upd@te";
constexpr const char *kMaster = "/dev/vels-mtd/master"; // /run is nodev
constexpr unsigned kMtdMajor = 90;

std::string Pattern(int seed, size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((static_cast<size_t>(seed) * 131 + i * 7 + i / 251) & 0xFF);
    return s;
}

std::string PartNode(int k) {
    return "/dev/vels-mtd/part" + std::to_string(k);
}

std::string PartName(int k) {
    return k == 0 ? "RedBoot.msys" : "part" + std::to_string(k);
}

// Partition k as the whole device holds it: read independently of the partition devices.
std::string OnFlash(int k) {
    int fd = open(kMaster, O_RDONLY | O_CLOEXEC);
    std::string data(kPartBytes, '\0');
    ssize_t n = pread(fd, data.data(), data.size(), static_cast<off_t>(k) * kPartBytes);
    close(fd);
    return n == static_cast<ssize_t>(kPartBytes) ? data : std::string();
}

void WriteWholeFlash(const std::string &data) {
    int fd = open(kMaster, O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
    close(fd);
}

void Node(const std::string &path, unsigned minor) {
    unlink(path.c_str());
    ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0600, makedev(kMtdMajor, minor)), 0) << path;
}

// Divides the flash once per boot: kernel partitions mtd1..mtd8, exposed as /dev/mtd0..7 the
// way the msys unit numbers them; the whole device stays reachable as /dev/vels-mtd/master.
class FlashVmEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!vt::InVm())
            return;
        // The device stand-in needs FUSE; without it its cases skip.
        (void)!system("/sbin/modprobe -q fuse");
        vt::MkdirP("/dev/vels-mtd");
        Node(kMaster, 0);
        int fd = open(kMaster, O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        for (int k = 0; k < kParts; ++k) {
            blkpg_partition part{};
            part.start = static_cast<long long>(k) * kPartBytes;
            part.length = kPartBytes;
            snprintf(part.devname, sizeof(part.devname), "%s", PartName(k).c_str());
            blkpg_ioctl_arg arg{};
            arg.op = BLKPG_ADD_PARTITION;
            arg.datalen = sizeof(part);
            arg.data = &part;
            ASSERT_EQ(ioctl(fd, BLKPG, &arg), 0) << k << ": " << strerror(errno);
        }
        close(fd);
        for (int k = 0; k <= kParts; ++k)
            unlink(("/dev/mtd" + std::to_string(k)).c_str());
        for (int k = 0; k < kParts; ++k) {
            Node(PartNode(k), 2 * static_cast<unsigned>(k + 1));
            Node("/dev/mtd" + std::to_string(k), 2 * static_cast<unsigned>(k + 1));
        }
    }
};

const auto *gEnvironment = ::testing::AddGlobalTestEnvironment(new FlashVmEnvironment);

class FlashVm : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!vt::InVm())
            GTEST_SKIP() << vt::VmUnavailableReason();
        original_ = Pattern(7, size_t{kParts} * kPartBytes);
        WriteWholeFlash(original_);
        vt::MkdirP(kUpdateDir);
        ASSERT_EQ(chdir(kUpdateDir), 0);
        for (int k = 0; k < kParts; ++k)
            unlink(("img" + std::to_string(k)).c_str());
        snprintf(gUPDTUpdateDir, sizeof(gUPDTUpdateDir), "%s", kUpdateDir);
        memset(gUPDTPartitions, 0, sizeof(gUPDTPartitions));
        memset(gUPDTMtdPatch, 0, sizeof(gUPDTMtdPatch));
        entries_.clear();
        for (int k = 0; k < kParts; ++k) {
            UPDT_FIS_ENTRY e{};
            snprintf(e.name, sizeof(e.name), "%s", PartName(k).c_str());
            e.flash_base = static_cast<uint32_t>(k) * kPartBytes;
            e.size = kPartBytes;
            e.data_length = kBlock;
            entries_.push_back(e);
            snprintf(gUPDTPartitions[k].name, sizeof(gUPDTPartitions[k].name), "%s", e.name);
            snprintf(gUPDTPartitions[k].device, sizeof(gUPDTPartitions[k].device), "/dev/mtd%d", k);
            snprintf(gUPDTMtdPatch[k].file, sizeof(gUPDTMtdPatch[k].file), "img%d", k);
        }
        gUPDTPartitionCount = kParts;
    }
    std::string Original(int k) const {
        return original_.substr(static_cast<size_t>(k) * kPartBytes, kPartBytes);
    }
    std::string Written(int k, const std::string &image) const {
        return image + Original(k).substr(image.size());
    }
    // The images, the patch table and the backups, as an update prepares them.
    void Prepare(const std::vector<std::pair<int, std::string>> &images) {
        for (const auto &[k, content] : images)
            vt::WriteFile("img" + std::to_string(k), content);
        ASSERT_EQ(UPDTMSysInitPatchInfo(entries_.data(), kParts), 0);
        ASSERT_EQ(UPDTBackupOldPartition(entries_.data(), kParts), 0);
    }
    std::string original_;
    std::vector<UPDT_FIS_ENTRY> entries_;
};

TEST_F(FlashVm, EraseBlockComesFromTheKernel) {
    std::vector<UPDT_FIS_ENTRY> fis = entries_;
    snprintf(fis[0].name, sizeof(fis[0].name), "RedBoot");
    snprintf(fis[7].name, sizeof(fis[7].name), "FIS directory");
    snprintf(gUPDTPartitions[7].name, sizeof(gUPDTPartitions[7].name), "FIS directory");
    vt::WriteFile("kernel", Pattern(1, 2 * kBlock + 1));
    snprintf(gUPDTMtdPatch[0].partition, sizeof(gUPDTMtdPatch[0].partition), "part1");
    snprintf(gUPDTMtdPatch[0].file, sizeof(gUPDTMtdPatch[0].file), "kernel");
    gUPDTMtdPatchCount = 1;
    ASSERT_EQ(UPDTInitPatchInfo(fis.data(), kParts), 0);
    EXPECT_EQ(gEraseBlockSize, kBlock);
    EXPECT_EQ(gUPDTMtdPatch[0].start, kPartBytes);
    EXPECT_EQ(gUPDTMtdPatch[0].balance, 1);
    EXPECT_TRUE(vt::SyslogContains("flashsize = 0x00080000, eraseblock = 0x00004000"));
}

// Back up, write, verify: every backup holds its partition, the written partitions hold their
// images, the others are untouched.
TEST_F(FlashVm, BackupWriteVerify) {
    const std::string a = Pattern(2, 3 * kBlock + 11), b = Pattern(3, kBlock);
    Prepare({{2, a}, {5, b}});
    for (int k = 0; k < kParts; ++k)
        EXPECT_EQ(vt::ReadFile(std::string(kUpdateDir) + "/b@ckup/mtd_" + PartName(k)), Original(k))
            << k;
    ASSERT_EQ(UPDTMSysDoPatch(kUpdateDir, gUPDTMtdPatch, kParts), 0);
    for (int k = 0; k < kParts; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(OnFlash(k), k == 2 ? Written(k, a) : (k == 5 ? Written(k, b) : Original(k)));
    }
}

// The real kernel knows nothing of the msys driver's requests: format and partition are refused
// with ENOTTY, so an update that needs re-partitioning fails before it writes, and a rollback
// fails before it restores.
TEST_F(FlashVm, KernelRefusesTheMakersRequests) {
    UPDT_MSYS_PARTITION parts[kParts] = {};
    EXPECT_EQ(UPDTMSysFormat(parts, kParts), -1);
    EXPECT_TRUE(vt::SyslogContains("): failed to format, errno = 25"));
    UPDT_FIS_ENTRY e[kParts] = {};
    EXPECT_EQ(UPDTMSysGetPartitionInfo(e), -1);
    EXPECT_TRUE(vt::SyslogContains("): fail to get partition information, errno = 25"));

    Prepare({{2, Pattern(2, kPartBytes + 1)}, {3, Pattern(3, kBlock)}, {4, Pattern(4, kBlock)}});
    EXPECT_EQ(UPDTMSysDoPatch(kUpdateDir, gUPDTMtdPatch, kParts), -1);
    EXPECT_EQ(UPDTMSysRollBack(gUPDTMtdPatch, kParts), -1);
    EXPECT_TRUE(vt::SyslogContains("): fail to resize"));
    for (int k = 0; k < kParts; ++k)
        EXPECT_EQ(OnFlash(k), Original(k)) << k;
}

// A write that fails half way (partition 3's device is gone) is rolled back from the backups:
// every partition ends byte for byte as it was.
TEST_F(FlashVm, FailedWriteIsRolledBack) {
    VELS_REQUIRE_FUSE();
    vt::DeviceFileStandin mtd0("/dev/mtd0", PartNode(0));
    mtd0.Pointer(UPDT_MSYS_IOCTL_PARTITION, sizeof(UPDT_MSYS_PARTITION) * kParts);
    const std::string a = Pattern(1, kPartBytes), b = Pattern(2, 2 * kBlock + 1);
    Prepare({{1, a}, {2, b}, {3, Pattern(3, kBlock)}, {6, Pattern(6, 5)}});
    Node("/dev/mtd3", 2 * 40); // no such flash device
    ASSERT_EQ(UPDTMSysDoPatch(kUpdateDir, gUPDTMtdPatch, kParts), -1);
    EXPECT_EQ(OnFlash(1), Written(1, a));
    EXPECT_EQ(OnFlash(2), Written(2, b));
    Node("/dev/mtd3", 2 * 4);
    ASSERT_EQ(UPDTMSysRollBack(gUPDTMtdPatch, kParts), 0);
    for (int k = 0; k < kParts; ++k)
        EXPECT_EQ(OnFlash(k), Original(k)) << k;
    auto calls = mtd0.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].cmd, UPDT_MSYS_IOCTL_FORMAT);
    ASSERT_EQ(calls[1].cmd, UPDT_MSYS_IOCTL_PARTITION);
    UPDT_MSYS_PARTITION parts[kParts];
    memcpy(parts, calls[1].bytes.data(), sizeof(parts));
    for (int k = 0; k < kParts; ++k) {
        EXPECT_STREQ(parts[k].name, PartName(k).c_str());
        EXPECT_EQ(parts[k].offset, static_cast<uint32_t>(k) * kPartBytes);
        EXPECT_EQ(parts[k].size, kPartBytes);
    }
}

// Partition 0 written through the stand-in reaches the real flash: the stand-in only adds the
// maker's requests.
TEST_F(FlashVm, StandInPassesDataToTheRealPartition) {
    VELS_REQUIRE_FUSE();
    vt::DeviceFileStandin mtd0("/dev/mtd0", PartNode(0));
    const std::string loader = Pattern(9, kBlock + 3);
    Prepare({{0, loader}});
    ASSERT_EQ(UPDTMSysDoPatch(kUpdateDir, gUPDTMtdPatch, kParts), 0);
    EXPECT_EQ(OnFlash(0), Written(0, loader));
    for (int k = 1; k < kParts; ++k)
        EXPECT_EQ(OnFlash(k), Original(k)) << k;
}

} // namespace
