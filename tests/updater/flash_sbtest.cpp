// The flash partition update inside the sandbox: the flash partitions are device stand-ins
// (FUSE files over /dev/mtdN backed by files the test reads byte for byte), and the msys
// driver's format, partition and partition-table requests on /dev/mtd0 answer through the
// stand-in, which records them.
#include "support/devicefile.h"
#include "support/files.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <updt/boot_loader.h>
#include <updt/flash.h>
#include <updt/updater.h>
#include <velshw/boot_lock.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vt = vels::test;

namespace {

constexpr uint32_t kBlock = 16384;
constexpr const char *kUpdateDir = "/volume1/upd@te";
constexpr unsigned kMemGetInfo = 0x80204D01u; // the kernel's MEMGETINFO

std::string Pattern(int seed, size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((static_cast<size_t>(seed) * 131 + i * 7 + i / 251) & 0xFF);
    return s;
}

UPDT_FIS_ENTRY Entry(const char *name, uint32_t base, uint32_t size, uint32_t dataLength = 0) {
    UPDT_FIS_ENTRY e{};
    snprintf(e.name, sizeof(e.name), "%s", name);
    e.flash_base = base;
    e.size = size;
    e.data_length = dataLength;
    return e;
}

void SetRecords(const std::vector<std::pair<const char *, const char *>> &recs) {
    memset(gUPDTMtdPatch, 0, sizeof(gUPDTMtdPatch));
    for (size_t i = 0; i < recs.size(); ++i) {
        snprintf(gUPDTMtdPatch[i].partition, sizeof(gUPDTMtdPatch[i].partition), "%s",
                 recs[i].first);
        snprintf(gUPDTMtdPatch[i].file, sizeof(gUPDTMtdPatch[i].file), "%s", recs[i].second);
    }
    gUPDTMtdPatchCount = static_cast<int>(recs.size());
}

void SetDevices(const std::vector<std::pair<std::string, std::string>> &pairs) {
    memset(gUPDTPartitions, 0, sizeof(gUPDTPartitions));
    for (size_t i = 0; i < pairs.size(); ++i) {
        snprintf(gUPDTPartitions[i].name, sizeof(gUPDTPartitions[i].name), "%s",
                 pairs[i].first.c_str());
        snprintf(gUPDTPartitions[i].device, sizeof(gUPDTPartitions[i].device), "%s",
                 pairs[i].second.c_str());
    }
    gUPDTPartitionCount = static_cast<int>(pairs.size());
}

class Flash : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!vt::InSandbox())
            GTEST_SKIP() << vt::SandboxUnavailableReason();
        vt::MkdirP(kUpdateDir);
        ASSERT_EQ(chdir(kUpdateDir), 0);
        snprintf(gUPDTUpdateDir, sizeof(gUPDTUpdateDir), "%s", kUpdateDir);
    }
};

// --- The msys patch table -------------------------------------------------------------------

class MSysInitPatchInfo : public Flash {};

TEST_F(MSysInitPatchInfo, PresentFilesAreWrittenMissingOnesKeepTheirData) {
    vt::WriteFile("kernel.img", std::string(3 * kBlock + 1, 'k'));
    vt::WriteFile("rd.img", std::string(size_t{2} * kBlock, 'r'));
    SetRecords({{"", "kernel.img"}, {"", "rd.img"}, {"", "user.img"}});
    const UPDT_FIS_ENTRY e[] = {Entry("kernel", 0, 4 * kBlock, 100),
                                Entry("rd", 4 * kBlock, 2 * kBlock, 5),
                                Entry("user", 6 * kBlock, 8 * kBlock, 5 * kBlock - 1)};
    ASSERT_EQ(UPDTMSysInitPatchInfo(e, 3), 0);
    EXPECT_EQ(gEraseBlockSize, kBlock);
    EXPECT_EQ(gUPDTMtdPatchCount, 3);
    struct Want {
        const char *partition;
        uint32_t start, size;
        uint64_t datalen;
        int32_t balance;
        uint32_t fneedupdate;
    };
    const std::vector<Want> want = {{"kernel", 0, 4 * kBlock, 3 * kBlock + 1, 0, 1},
                                    {"rd", 4 * kBlock, 2 * kBlock, uint64_t{2} * kBlock, 0, 1},
                                    {"user", 6 * kBlock, 8 * kBlock, 5 * kBlock - 1, 3, 0}};
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const UPDT_MTD_PATCH &r = gUPDTMtdPatch[i];
        EXPECT_STREQ(r.partition, want[i].partition);
        EXPECT_EQ(r.start, want[i].start);
        EXPECT_EQ(r.size, want[i].size);
        EXPECT_EQ(r.datalen, want[i].datalen);
        EXPECT_EQ(r.balance, want[i].balance);
        EXPECT_EQ(r.delta, 0);
        EXPECT_EQ(r.fneedupdate, want[i].fneedupdate);
    }
    EXPECT_TRUE(vt::SyslogContains("Available flash units = 967 blocks, eraseblock = 16384 bytes"));
    EXPECT_TRUE(vt::SyslogContains("UPDTMSysInitPatchInfo("));
    EXPECT_TRUE(vt::SyslogContains("): file [user.img] not included in the patch package "));
    EXPECT_TRUE(vt::SyslogContains("PATCHINFO: partition[kernel] file[kernel.img] start = "
                                   "[0x00000000] size[0x65536] datalen=[0x0000C001] nblock[4] "
                                   "balance[0] fneedupdate[1]"));
}

TEST_F(MSysInitPatchInfo, BadTablesFail) {
    vt::WriteFile("big.img", std::string(size_t{968} * kBlock, 'b'));
    SetRecords({{"", "big.img"}});
    const UPDT_FIS_ENTRY big[] = {Entry("kernel", 0, 967 * kBlock)};
    EXPECT_EQ(UPDTMSysInitPatchInfo(big, 1), -1);
    EXPECT_TRUE(vt::SyslogContains("): the binary size exceeds flash size limit(total = 968 "
                                   "blocks)"));
    UPDT_FIS_ENTRY nine[9];
    for (int i = 0; i < 9; ++i)
        nine[i] = Entry("p", static_cast<uint32_t>(i) * kBlock, kBlock);
    UPDT_FIS_ENTRY slash[] = {Entry("../../etc", 0, kBlock)};
    UPDT_FIS_ENTRY unended[] = {Entry("kernel", 0, kBlock)};
    memset(unended[0].name, 'x', sizeof(unended[0].name));
    UPDT_FIS_ENTRY beyond[] = {Entry("kernel", 960 * kBlock, 8 * kBlock)};
    UPDT_FIS_ENTRY wraps[] = {Entry("kernel", 0xFFFFC000u, 0x8000)};
    struct Case {
        const char *what;
        const UPDT_FIS_ENTRY *entries;
        int count;
    };
    for (const Case &c :
         {Case{"null", nullptr, 1}, Case{"no entry", big, 0}, Case{"more than 8", nine, 9},
          Case{"name with a slash", slash, 1}, Case{"name not ended", unended, 1},
          Case{"beyond the flash", beyond, 1}, Case{"wraps around", wraps, 1}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UPDTMSysInitPatchInfo(c.entries, c.count), -1);
    }
    EXPECT_TRUE(vt::SyslogContains("): parameter error "));
}

// --- The FIS-directory patch table ----------------------------------------------------------

class InitPatchInfo : public Flash {
  protected:
    void SetUp() override {
        VELS_REQUIRE_FUSE();
        Flash::SetUp();
        if (IsSkipped())
            return;
        fisDevice_ = std::make_unique<vt::DeviceFileStandin>("/dev/mtd7");
        SetEraseSize(0x10000);
        SetDevices({{"FIS directory", "/dev/mtd7"}});
    }
    void SetEraseSize(uint32_t erasesize) {
        VELS_MTD_INFO info{};
        info.type = 3;
        info.size = 0x1000000;
        info.erasesize = erasesize;
        fisDevice_->Reply(kMemGetInfo, std::string(reinterpret_cast<char *>(&info), sizeof(info)));
    }
    std::vector<UPDT_FIS_ENTRY> entries_ = {
        Entry("RedBoot", 0, 0x40000, 0x30000),     Entry("kernel", 0x40000, 0x200000, 0x1F0000),
        Entry("rd", 0x240000, 0x400000, 0x100001), Entry("RedBoot Config", 0xFD0000, 0x1000),
        Entry("FIS directory", 0xFE0000, 0x20000),
    };
    std::unique_ptr<vt::DeviceFileStandin> fisDevice_;
};

TEST_F(InitPatchInfo, RecordsTakeTheirPartitionsGeometry) {
    vt::WriteFile("zImage", std::string(0x50001, 'z'));
    SetRecords({{"kernel", "zImage"}, {"RD", "rd.gz"}});
    ASSERT_EQ(UPDTInitPatchInfo(entries_.data(), static_cast<int>(entries_.size())), 0);
    EXPECT_EQ(gEraseBlockSize, 0x10000u);
    const UPDT_MTD_PATCH &k = gUPDTMtdPatch[0];
    EXPECT_EQ(k.start, 0x40000u);
    EXPECT_EQ(k.size, 0x200000u);
    EXPECT_EQ(k.datalen, 0x50001u);
    EXPECT_EQ(k.balance, 32 - 6);
    EXPECT_EQ(k.fneedupdate, 1u);
    const UPDT_MTD_PATCH &r = gUPDTMtdPatch[1];
    EXPECT_EQ(r.start, 0x240000u);
    EXPECT_EQ(r.datalen, 0x100001u);
    EXPECT_EQ(r.balance, 64 - 17);
    EXPECT_EQ(r.fneedupdate, 0u);
    EXPECT_TRUE(vt::SyslogContains("flashsize = 0x01000000, eraseblock = 0x00010000"));
    EXPECT_TRUE(vt::SyslogContains("PATCHINFO: part[kernel] file[zImage] start = [0x00040000] "
                                   "size[0x2097152] datalen=[0x00050001] nblock[6] balance[26] "
                                   "fneedupdate[1]"));
}

TEST_F(InitPatchInfo, FailuresGiveTheirMessages) {
    vt::WriteFile("zImage", std::string(100, 'z'));
    struct Case {
        const char *what;
        std::vector<UPDT_FIS_ENTRY> entries;
        uint32_t erasesize;
        std::vector<std::pair<const char *, const char *>> records;
        std::string message;
    };
    auto e = entries_;
    auto noFisSize = e;
    noFisSize[4].size = 0;
    auto fisBelow = e;
    fisBelow[4].flash_base = 0;
    auto wraps = e;
    wraps[0].flash_base = 0;
    wraps[4].flash_base = 0xFFFF0000u;
    wraps[4].size = 0x20000;
    const std::vector<Case> cases = {
        {"erase size 0", e, 0, {{"kernel", "zImage"}}, "): gEraseBlockSize == 0"},
        {"FIS size 0",
         noFisSize,
         0x10000,
         {{"kernel", "zImage"}},
         "): ulAddrMtd7 = fe0000, ulAddrMtd0 = 0, ulSizeMtd7 = 0"},
        {"FIS not above RedBoot", fisBelow, 0x10000, {{"kernel", "zImage"}}, "): flashsize == 0"},
        {"flash size wraps", wraps, 0x10000, {{"kernel", "zImage"}}, "): flashsize == 0"},
        {"unknown partition",
         e,
         0x10000,
         {{"kernel", "zImage"}, {"nosuch", "x"}},
         "): get idx of partition 1 [nosuch] fail"},
        {"too big", e, 0x1000, {{"kernel", "zImage"}, {"rd", "zImage"}, {"RedBoot", "zImage"}}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetEraseSize(c.erasesize);
        SetRecords(c.records);
        if (std::string(c.what) == "too big") {
            vt::WriteFile("zImage", std::string(size_t{0x1000} * 1400, 'z'));
            EXPECT_EQ(UPDTInitPatchInfo(c.entries.data(), 5), -1);
            EXPECT_TRUE(vt::SyslogContains("the binary size exceeds flash size limit(total = "));
            continue;
        }
        EXPECT_EQ(UPDTInitPatchInfo(c.entries.data(), static_cast<int>(c.entries.size())), -1);
        EXPECT_TRUE(vt::SyslogContains(c.message)) << c.message;
    }
    SetDevices({});
    EXPECT_EQ(UPDTInitPatchInfo(e.data(), 5), -1);
    EXPECT_TRUE(vt::SyslogContains("UPDTInitPatchInfo(") &&
                vt::SyslogContains("): fail to get device info"));
    EXPECT_EQ(UPDTInitPatchInfo(nullptr, 5), -1);
    EXPECT_EQ(UPDTInitPatchInfo(e.data(), 0), -1);
}

// The msys loader is written only when it differs from what the flash holds (padded with
// erased bytes to the device's length); the temporary copy never follows a planted link.
TEST_F(InitPatchInfo, LoaderEqualToTheFlashIsSkipped) {
    const std::string loader = Pattern(3, 0x20000 + 17);
    vt::WriteFile("RedBoot.msys", loader);
    vt::WriteFile("/tmp/precious", "keep");
    ASSERT_EQ(symlink("/tmp/precious", "/tmp/imgbuff.tmp"), 0);
    struct Case {
        const char *what;
        std::string onFlash;
        uint32_t fneedupdate;
    };
    const std::vector<Case> cases = {
        {"same", loader + std::string(0x40000 - loader.size(), '\xFF'), 0},
        {"different", Pattern(4, 0x40000), 1},
        {"same but not erased", loader + std::string(0x40000 - loader.size(), '\0'), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vt::WriteFile("/dev/mtd0", c.onFlash);
        SetRecords({{"RedBoot", "RedBoot.msys"}});
        ASSERT_EQ(UPDTInitPatchInfo(entries_.data(), 5), 0);
        EXPECT_EQ(gUPDTMtdPatch[0].fneedupdate, c.fneedupdate);
        EXPECT_EQ(gUPDTMtdPatch[0].datalen, c.fneedupdate ? loader.size() : 0x30000u);
        EXPECT_FALSE(vt::FileExists("/tmp/imgbuff.tmp"));
        EXPECT_EQ(vt::ReadFile("/tmp/precious"), "keep");
    }
    EXPECT_TRUE(vt::SyslogContains(" Skipping RedBoot.msys due to the checksum matches the given "
                                   "MTD or one of white list checksums"));
}

// --- Backups --------------------------------------------------------------------------------

class BackupOldPartition : public Flash {};

TEST_F(BackupOldPartition, EveryPartitionCopiedIntoAFreshBackupDirectory) {
    std::vector<UPDT_FIS_ENTRY> e;
    std::vector<std::pair<std::string, std::string>> devices;
    for (int i = 0; i < 3; ++i) {
        std::string name = std::string("part") + std::to_string(i);
        e.push_back(Entry(name.c_str(), static_cast<uint32_t>(i) * kBlock, kBlock));
        devices.push_back({name, "/dev/mtd" + std::to_string(i)});
        vt::WriteFile("/dev/mtd" + std::to_string(i), Pattern(i, kBlock + 3 * i));
    }
    SetDevices(devices);
    vt::WriteFile(std::string(kUpdateDir) + "/b@ckup/stale", "old");
    ASSERT_EQ(UPDTBackupOldPartition(e.data(), 3), 0);
    EXPECT_EQ(vt::ListDir(std::string(kUpdateDir) + "/b@ckup"),
              (std::vector<std::string>{"mtd_part0", "mtd_part1", "mtd_part2"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vt::ReadFile(std::string(kUpdateDir) + "/b@ckup/mtd_part" + std::to_string(i)),
                  Pattern(i, kBlock + 3 * i));
    EXPECT_EQ(vt::ReadFile("/tmp/update.progress").substr(0, 5), "P:40:");
    EXPECT_TRUE(vt::SyslogContains("szCmd=[/bin/rm -rf /volume1/upd@te/b@ckup; /bin/mkdir -p "
                                   "/volume1/upd@te/b@ckup]"));
    EXPECT_TRUE(vt::SyslogContains("UPDTBackupOldPartition(") &&
                vt::SyslogContains("): command=[/bin/dd if=\"/dev/mtd1\" "
                                   "of=\"/volume1/upd@te/b@ckup/mtd_part1\" bs=16384]"));
}

// A name read from the flash becomes part of a file name: one with '/' is refused before
// anything is removed or copied.
TEST_F(BackupOldPartition, BadNamesAndUnknownDevicesFail) {
    vt::WriteFile("/dev/mtd0", "x");
    vt::WriteFile(std::string(kUpdateDir) + "/b@ckup/keep", "k");
    UPDT_FIS_ENTRY slash[] = {Entry("../../../etc/x", 0, kBlock)};
    SetDevices({{"../../../etc/x", "/dev/mtd0"}});
    EXPECT_EQ(UPDTBackupOldPartition(slash, 1), -1);
    EXPECT_TRUE(vt::FileExists(std::string(kUpdateDir) + "/b@ckup/keep"));
    EXPECT_FALSE(vt::FileExists("/etc/x"));
    UPDT_FIS_ENTRY unknown[] = {Entry("kernel", 0, kBlock)};
    SetDevices({});
    EXPECT_EQ(UPDTBackupOldPartition(unknown, 1), -1);
    EXPECT_TRUE(vt::SyslogContains("): fail to get device path"));
    EXPECT_EQ(UPDTBackupOldPartition(nullptr, 1), -1);
    EXPECT_EQ(UPDTBackupOldPartition(unknown, 0), -1);
}

// --- The msys driver's own requests -----------------------------------------------------------

std::string Bytes(const void *p, size_t n) {
    return std::string(static_cast<const char *>(p), n);
}

void Layout(UPDT_MSYS_PARTITION parts[UPDT_MTD_PATCH_MAX]) {
    memset(parts, 0, sizeof(UPDT_MSYS_PARTITION) * UPDT_MTD_PATCH_MAX);
    for (int i = 0; i < UPDT_MTD_PATCH_MAX; ++i) {
        snprintf(parts[i].name, sizeof(parts[i].name), "part%d", i);
        parts[i].offset = static_cast<uint32_t>(i) * 4 * kBlock;
        parts[i].size = 4 * kBlock;
    }
}

constexpr size_t kPartsBytes = sizeof(UPDT_MSYS_PARTITION) * UPDT_MTD_PATCH_MAX;

TEST_F(Flash, MSysFormatSendsTheUnitsThenThePartitions) {
    VELS_REQUIRE_FUSE();
    vt::DeviceFileStandin mtd0("/dev/mtd0");
    mtd0.Pointer(UPDT_MSYS_IOCTL_PARTITION, kPartsBytes);
    UPDT_MSYS_PARTITION parts[UPDT_MTD_PATCH_MAX];
    Layout(parts);
    ASSERT_EQ(UPDTMSysFormat(parts, 8), 0);
    auto calls = mtd0.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].cmd, UPDT_MSYS_IOCTL_FORMAT);
    int units = 967;
    EXPECT_EQ(calls[0].bytes, Bytes(&units, sizeof(units)));
    EXPECT_EQ(calls[1].cmd, UPDT_MSYS_IOCTL_PARTITION);
    EXPECT_EQ(calls[1].bytes, Bytes(parts, kPartsBytes));

    EXPECT_EQ(UPDTMSysFormat(parts, 7), -1);
    EXPECT_EQ(UPDTMSysFormat(nullptr, 8), -1);
    EXPECT_TRUE(vt::SyslogContains("UPDTMSysFormat(") && vt::SyslogContains("): parameter error"));
    mtd0.ClearCalls();
    mtd0.Fail(UPDT_MSYS_IOCTL_FORMAT, EPERM);
    EXPECT_EQ(UPDTMSysFormat(parts, 8), -1);
    EXPECT_TRUE(vt::SyslogContains("): failed to format, errno = 1"));
    EXPECT_EQ(mtd0.Calls().size(), 1u); // a flash that was not formatted is not partitioned
    mtd0.Fail(UPDT_MSYS_IOCTL_FORMAT, 0);
    mtd0.Fail(UPDT_MSYS_IOCTL_PARTITION, EINVAL);
    EXPECT_EQ(UPDTMSysFormat(parts, 8), -1);
    EXPECT_TRUE(vt::SyslogContains("): failed to partition, errno = 22"));
}

TEST_F(Flash, MSysFormatWithoutTheDevice) {
    UPDT_MSYS_PARTITION parts[UPDT_MTD_PATCH_MAX];
    Layout(parts);
    EXPECT_EQ(UPDTMSysFormat(parts, 8), -1);
    EXPECT_TRUE(vt::SyslogContains("): failed to open /dev/mtd0, errno = 2"));
    UPDT_FIS_ENTRY e[UPDT_MTD_PATCH_MAX];
    EXPECT_EQ(UPDTMSysGetPartitionInfo(e), -1);
    EXPECT_TRUE(vt::SyslogContains("): fail to open /dev/mtd0, errno = 2"));
}

TEST_F(Flash, MSysGetPartitionInfoCopiesTheNames) {
    VELS_REQUIRE_FUSE();
    vt::DeviceFileStandin mtd0("/dev/mtd0");
    mtd0.Pointer(UPDT_MSYS_IOCTL_GET_PARTS, kPartsBytes);
    UPDT_MSYS_PARTITION parts[UPDT_MTD_PATCH_MAX];
    Layout(parts);
    memset(parts[7].name, 0, sizeof(parts[7].name));
    memcpy(parts[7].name, "fifteen-chars-x", 15);
    mtd0.Reply(UPDT_MSYS_IOCTL_GET_PARTS, Bytes(parts, kPartsBytes));
    UPDT_FIS_ENTRY e[UPDT_MTD_PATCH_MAX] = {};
    ASSERT_EQ(UPDTMSysGetPartitionInfo(e), 0);
    EXPECT_STREQ(e[0].name, "part0");
    EXPECT_STREQ(e[7].name, "fifteen-chars-x");
    EXPECT_EQ(e[3].flash_base, 12 * kBlock);
    EXPECT_EQ(e[3].size, 4 * kBlock);

    struct Case {
        const char *what;
        std::string name; // 16 bytes as the flash holds them
    };
    for (const Case &c : {Case{"slash", std::string("a/b\0", 4) + std::string(12, '\0')},
                          Case{"not ended", std::string(16, 'n')}}) {
        SCOPED_TRACE(c.what);
        UPDT_MSYS_PARTITION bad[UPDT_MTD_PATCH_MAX];
        Layout(bad);
        memcpy(bad[2].name, c.name.data(), 16);
        mtd0.Reply(UPDT_MSYS_IOCTL_GET_PARTS, Bytes(bad, kPartsBytes));
        UPDT_FIS_ENTRY untouched[UPDT_MTD_PATCH_MAX] = {};
        EXPECT_EQ(UPDTMSysGetPartitionInfo(untouched), -1);
        EXPECT_EQ(untouched[0].name[0], '\0');
    }
    mtd0.Fail(UPDT_MSYS_IOCTL_GET_PARTS, ENOTTY);
    EXPECT_EQ(UPDTMSysGetPartitionInfo(e), -1);
    EXPECT_TRUE(vt::SyslogContains("): fail to get partition information, errno = 25"));
    EXPECT_EQ(UPDTMSysGetPartitionInfo(nullptr), -1);
}

// --- Patch and rollback on eight stand-in partitions ------------------------------------------

// Eight partitions of 4 blocks; each device's backing file has room for 8 so a partition may
// grow; /dev/mtd0 also answers the driver's requests.
class MSysPatch : public Flash {
  protected:
    static constexpr uint32_t kPartBlocks = 4;
    void SetUp() override {
        VELS_REQUIRE_FUSE();
        Flash::SetUp();
        if (IsSkipped())
            return;
        vt::MkdirP("/run/flash");
        std::vector<std::pair<std::string, std::string>> devices;
        for (int i = 0; i < UPDT_MTD_PATCH_MAX; ++i) {
            names_.push_back(i == 0 ? "RedBoot.msys" : "part" + std::to_string(i));
            backing_.push_back("/run/flash/mtd" + std::to_string(i));
            original_.push_back(Pattern(10 + i, size_t{2} * kPartBlocks * kBlock));
            vt::WriteFile(backing_[i], original_[i]);
            devs_.push_back(std::make_unique<vt::DeviceFileStandin>("/dev/mtd" + std::to_string(i),
                                                                    backing_[i]));
            entries_.push_back(
                Entry(names_[i].c_str(), i * kPartBlocks * kBlock, kPartBlocks * kBlock, kBlock));
            devices.push_back({names_[i], "/dev/mtd" + std::to_string(i)});
        }
        devs_[0]->Pointer(UPDT_MSYS_IOCTL_PARTITION, kPartsBytes);
        SetDevices(devices);
    }
    void Records(const std::vector<std::pair<int, std::string>> &images) {
        memset(gUPDTMtdPatch, 0, sizeof(gUPDTMtdPatch));
        for (int i = 0; i < UPDT_MTD_PATCH_MAX; ++i)
            snprintf(gUPDTMtdPatch[i].file, sizeof(gUPDTMtdPatch[i].file), "img%d", i);
        for (const auto &[n, content] : images)
            vt::WriteFile(std::string(kUpdateDir) + "/img" + std::to_string(n), content);
        ASSERT_EQ(UPDTMSysInitPatchInfo(entries_.data(), UPDT_MTD_PATCH_MAX), 0);
        ASSERT_EQ(UPDTBackupOldPartition(entries_.data(), UPDT_MTD_PATCH_MAX), 0);
    }
    std::string Flashed(int n) const { return vt::ReadFile(backing_[n]); }
    // The partition as the image left it: the image, then what was there before.
    std::string Written(int n, const std::string &image) const {
        return image + original_[n].substr(image.size());
    }
    std::vector<UPDT_MSYS_PARTITION> Partitioned() const {
        std::vector<UPDT_MSYS_PARTITION> out;
        for (const auto &call : devs_[0]->Calls(UPDT_MSYS_IOCTL_PARTITION)) {
            std::vector<UPDT_MSYS_PARTITION> parts(UPDT_MTD_PATCH_MAX);
            memcpy(parts.data(), call.bytes.data(), std::min(call.bytes.size(), kPartsBytes));
            out.insert(out.end(), parts.begin(), parts.end());
        }
        return out;
    }
    std::vector<std::string> names_, backing_, original_;
    std::vector<UPDT_FIS_ENTRY> entries_;
    std::vector<std::unique_ptr<vt::DeviceFileStandin>> devs_;
};

TEST_F(MSysPatch, FittingImagesAreWrittenTheRestLeftAlone) {
    const std::string k = Pattern(1, 3 * kBlock + 5), u = Pattern(2, kBlock);
    Records({{2, k}, {5, u}});
    ASSERT_EQ(UPDTMSysDoPatch(kUpdateDir, gUPDTMtdPatch, UPDT_MTD_PATCH_MAX), 0);
    for (int n = 0; n < UPDT_MTD_PATCH_MAX; ++n) {
        SCOPED_TRACE(n);
        if (n == 2)
            EXPECT_EQ(Flashed(n), Written(n, k));
        else if (n == 5)
            EXPECT_EQ(Flashed(n), Written(n, u));
        else
            EXPECT_EQ(Flashed(n), original_[n]);
    }
    EXPECT_TRUE(devs_[0]->Calls().empty()); // nothing re-partitioned
    EXPECT_EQ(vt::ReadFile("/tmp/update.progress").substr(0, 5), "P:90:");
    EXPECT_TRUE(vt::SyslogContains("szCmd=[/bin/dd if=\"/volume1/upd@te/img2\" "
                                   "of=\"/dev/mtd2\" bs=16384]"));
    EXPECT_TRUE(vt::SyslogContains("UPDTMSysDoPatch: Finish updating [part2]"));
    EXPECT_TRUE(vt::SyslogContains("UPDTMSysDoPatch: skip updating [part3]"));
}

// An image one byte past its partition takes a block from the partition with the most spare
// ones; the partitions between them move up, are re-partitioned first and written again.
TEST_F(MSysPatch, ImageThatDoesNotFitMovesTheBoundaries) {
    const std::string big = Pattern(1, kPartBlocks * kBlock + 1);
    const std::string p3 = Pattern(2, kBlock), p4 = Pattern(3, kBlock), p5 = Pattern(4, 100);
    Records({{2, big}, {3, p3}, {4, p4}, {5, p5}});
    // part5 has strictly the most spare blocks; part6 and part7 have none.
    gUPDTMtdPatch[6].balance = 0;
    gUPDTMtdPatch[7].balance = 0;
    gUPDTMtdPatch[5].balance = 4;
    ASSERT_EQ(UPDTMSysDoPatch(kUpdateDir, gUPDTMtdPatch, UPDT_MTD_PATCH_MAX), 0);
    auto parts = Partitioned();
    ASSERT_EQ(parts.size(), 8u);
    EXPECT_STREQ(parts[2].name, "part2");
    EXPECT_EQ(parts[2].offset, 8 * kBlock);
    EXPECT_EQ(parts[2].size, 5 * kBlock);
    EXPECT_EQ(parts[3].offset, 13 * kBlock);
    EXPECT_EQ(parts[4].offset, 17 * kBlock);
    EXPECT_EQ(parts[5].offset, 21 * kBlock);
    EXPECT_EQ(parts[5].size, 3 * kBlock);
    EXPECT_EQ(parts[6].offset, 24 * kBlock);
    EXPECT_EQ(Flashed(2), Written(2, big));
    EXPECT_EQ(Flashed(3), Written(3, p3));
    EXPECT_EQ(Flashed(5), Written(5, p5));
    EXPECT_EQ(Flashed(6), original_[6]);
    EXPECT_TRUE(vt::SyslogContains("UPDTMSysDoPatch(") &&
                vt::SyslogContains("): NEED RE-PARTITION!!"));
}

// A missing image, or one that cannot fit anywhere, fails before the flash is touched.
TEST_F(MSysPatch, BadImagesLeaveTheFlashAlone) {
    struct Case {
        const char *what;
        std::vector<std::pair<int, std::string>> images;
        bool removeImage;
    };
    const std::vector<Case> cases = {
        {"no room anywhere", {{1, Pattern(1, size_t{40} * kBlock)}}, false},
        {"image gone since the table was made", {{1, Pattern(1, kBlock)}}, true},
        {"shifted partition without an image",
         {{1, Pattern(1, size_t{5} * kBlock)}, {3, Pattern(3, kBlock)}},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 0; n < UPDT_MTD_PATCH_MAX; ++n)
            unlink((std::string(kUpdateDir) + "/img" + std::to_string(n)).c_str());
        Records(c.images);
        if (c.removeImage)
            unlink((std::string(kUpdateDir) + "/img1").c_str());
        EXPECT_EQ(UPDTMSysDoPatch(kUpdateDir, gUPDTMtdPatch, UPDT_MTD_PATCH_MAX), -1);
        for (int n = 0; n < UPDT_MTD_PATCH_MAX; ++n)
            EXPECT_EQ(Flashed(n), original_[n]) << n;
        EXPECT_TRUE(devs_[0]->Calls().empty());
    }
    EXPECT_TRUE(vt::SyslogContains("): negative balance"));
    EXPECT_TRUE(vt::SyslogContains("): failed to update. [/volume1/upd@te/img1] does not exist"));
    EXPECT_TRUE(vt::SyslogContains("): failed to update. [/volume1/upd@te/img2] does not exist"));
    EXPECT_EQ(UPDTMSysDoPatch(nullptr, gUPDTMtdPatch, 8), -1);
    EXPECT_EQ(UPDTMSysDoPatch(kUpdateDir, gUPDTMtdPatch, 9), -1);
}

// A write that fails half way is rolled back: the old layout is restored first, then every
// partition that was to be written gets its backup; every partition ends as it was.
TEST_F(MSysPatch, FailedWriteIsRolledBack) {
    const std::string big = Pattern(1, kPartBlocks * kBlock + 1);
    Records({{1, big}, {2, Pattern(2, kBlock)}, {3, Pattern(3, kBlock)}, {4, Pattern(4, 9)}});
    gUPDTMtdPatch[5].balance = gUPDTMtdPatch[6].balance = gUPDTMtdPatch[7].balance = 0;
    devs_[3]->FailWrites(EIO);
    ASSERT_EQ(UPDTMSysDoPatch(kUpdateDir, gUPDTMtdPatch, UPDT_MTD_PATCH_MAX), -1);
    EXPECT_EQ(Flashed(1), Written(1, big));
    EXPECT_EQ(Flashed(2), Written(2, Pattern(2, kBlock)));
    devs_[3]->FailWrites(0);
    devs_[0]->ClearCalls();
    ASSERT_EQ(UPDTMSysRollBack(gUPDTMtdPatch, UPDT_MTD_PATCH_MAX), 0);
    for (int n = 0; n < UPDT_MTD_PATCH_MAX; ++n)
        EXPECT_EQ(Flashed(n), original_[n]) << n;
    auto parts = Partitioned();
    ASSERT_EQ(parts.size(), 8u);
    for (int n = 0; n < UPDT_MTD_PATCH_MAX; ++n) {
        EXPECT_EQ(parts[n].offset, n * kPartBlocks * kBlock) << n;
        EXPECT_EQ(parts[n].size, kPartBlocks * kBlock) << n;
    }
    EXPECT_TRUE(vt::SyslogContains("UPDTMSysRollBack(") &&
                vt::SyslogContains("): command=[/bin/dd if=\"/volume1/upd@te/b@ckup/mtd_part1\" "
                                   "of=\"/dev/mtd1\" bs=16384]"));
    EXPECT_TRUE(vt::SyslogContains("UPDTMSysRollBack: Finish updating [part4]"));
}

// The re-partitioning comes first: when it fails, no backup is written into a layout it was not
// taken from.
TEST_F(MSysPatch, RollBackWhoseRepartitionFailsWritesNothing) {
    const std::string k = Pattern(1, kBlock);
    Records({{2, k}});
    ASSERT_EQ(UPDTMSysDoPatch(kUpdateDir, gUPDTMtdPatch, UPDT_MTD_PATCH_MAX), 0);
    devs_[0]->Fail(UPDT_MSYS_IOCTL_FORMAT, EIO);
    EXPECT_EQ(UPDTMSysRollBack(gUPDTMtdPatch, UPDT_MTD_PATCH_MAX), -1);
    EXPECT_TRUE(vt::SyslogContains("): fail to resize"));
    EXPECT_EQ(Flashed(2), Written(2, k));
    devs_[0]->Fail(UPDT_MSYS_IOCTL_FORMAT, 0);
    ASSERT_EQ(UPDTMSysRollBack(gUPDTMtdPatch, UPDT_MTD_PATCH_MAX), 0);
    EXPECT_EQ(Flashed(2), original_[2]);
    // A backup that is gone fails the rollback.
    unlink((std::string(kUpdateDir) + "/b@ckup/mtd_part2").c_str());
    EXPECT_EQ(UPDTMSysRollBack(gUPDTMtdPatch, UPDT_MTD_PATCH_MAX), -1);
    EXPECT_EQ(UPDTMSysRollBack(nullptr, 8), -1);
}

} // namespace
