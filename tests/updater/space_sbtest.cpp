// Whether an update fits: the system partition, the running system, the unit and the volumes,
// on real devices and file systems in the appliance sandbox.
#include "support/appliance.h"
#include "support/files.h"
#include "support/loopdev.h"
#include "support/sandbox.h"
#include "support/standins.h"
#include "support/syslog.h"

#include "space/space_internal.h"

#include <updt/info.h>
#include <updt/space.h>
#include <updt/updater.h>
#include <velshw/disk.h>
#include <vlibc/device.h>
#include <vlibc/fs.h>
#include <vlibc/owners.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace vt = vels::test;

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

constexpr const char *kMessageFile = "/tmp/update.message";
constexpr const char *kSfdiskTable = "/tmp/standin-sfdisk.table";
constexpr const char *kUnique = "vels_x86_64_ds9";
constexpr const char *kUpdateDir = "/tmp/upd";
constexpr const char *kSystemVolumeMessage = "System volume is insufficient to extract upgrade "
                                             "patch, please backup all files and restore to "
                                             "factory default.";

std::string ExtraMsg() {
    if (!vt::FileExists(kMessageFile))
        return "";
    std::string text = vt::ReadFile(kMessageFile);
    const std::string key = "extramsg=\"";
    size_t at = text.find(key);
    if (at == std::string::npos)
        return "";
    size_t end = text.find("\"\n", at + key.size());
    return text.substr(at + key.size(), end - at - key.size());
}

Settings Version(int major, int minor, int build) {
    return {{"majorversion", std::to_string(major)},
            {"minorversion", std::to_string(minor)},
            {"buildphase", "0"},
            {"productversion", std::to_string(major) + "." + std::to_string(minor)},
            {"buildnumber", std::to_string(build)}};
}

// The running system ("/etc.defaults"), with or without the RAID system partition.
void WriteRunning(int build, bool raid = true, const Settings &extraConf = {}) {
    vt::WriteSettings("/etc.defaults/VERSION", Version(7, 1, build));
    Settings conf = {{"unique", kUnique}, {"os_name", "VXO"}};
    if (raid)
        conf.emplace_back("supportraid", "yes");
    conf.insert(conf.end(), extraConf.begin(), extraConf.end());
    vt::WriteSettings("/etc.defaults/velsinfo.conf", conf);
}

struct UpdateSpec {
    int build = 64570;
    std::string unique = kUnique;
    uint64_t extractKB = 1024;
    uint64_t packageKB = 4;
};

void WriteUpdate(const UpdateSpec &u) {
    vt::WriteSettings(std::string(kUpdateDir) + "/VERSION",
                      {{"unique", u.unique},
                       {"majorversion", "7"},
                       {"minorversion", "2"},
                       {"buildphase", "0"},
                       {"productversion", "7.2"},
                       {"buildnumber", std::to_string(u.build)},
                       {"extractsize", std::to_string(u.extractKB)},
                       {"packageextractsize", std::to_string(u.packageKB)},
                       {"indexdbextractsize", "0"},
                       {"velshdpackimgextractsize", "0"}});
    snprintf(gUPDTUpdateDir, sizeof(gUPDTUpdateDir), "%s", kUpdateDir);
}

std::unique_ptr<vt::LoopImage> Image(const std::string &fstype, unsigned mb,
                                     const std::string &device, const std::string &at = "",
                                     const std::string &populate = "") {
    vt::LoopImageOptions o;
    o.size_mb = mb;
    o.fstype = fstype;
    o.device = device;
    o.mount_point = at;
    o.populate_from = populate;
    return std::make_unique<vt::LoopImage>(o);
}

int Check(int networkInstall, UPDT_PATCH_INFO *pkg = nullptr) {
    UPDT_PATCH_INFO local{};
    unlink(kMessageFile);
    return CheckPackageSize(networkInstall, pkg != nullptr ? pkg : &local);
}

// "/dev/md0" as a blank device of mb megabytes; its size in KB.
uint64_t RaidKB(std::unique_ptr<vt::LoopImage> &md0, unsigned mb = 16) {
    md0 = Image("", mb, "/dev/md0");
    return md0->size_bytes() / 1024;
}

TEST(SysPartitionHasRoom, RaidDeviceSizeBoundary) {
    VELS_REQUIRE_SANDBOX();
    WriteRunning(42218);
    EXPECT_FALSE(UPDTSysPartitionHasRoom(0)); // no "/dev/md0" yet
    std::unique_ptr<vt::LoopImage> md0;
    const uint64_t kb = RaidKB(md0);
    ASSERT_EQ(kb, 16384u);
    EXPECT_TRUE(UPDTSysPartitionHasRoom(kb - UPDT_SYS_PARTITION_RESERVE_KB));
    EXPECT_FALSE(UPDTSysPartitionHasRoom(kb - UPDT_SYS_PARTITION_RESERVE_KB + 1));
    EXPECT_FALSE(UPDTSysPartitionHasRoom(UINT64_MAX)); // never wraps into a small need
}

TEST(SysPartitionResizeable, PartitionTableLayouts) {
    VELS_REQUIRE_SANDBOX();
    WriteRunning(42218, false);
    vt::InstallStandin("sfdisk", "/sbin/sfdisk");
    struct Case {
        const char *table;
        uint64_t neededKB;
        bool room;
        bool resizeable; // of the first partition's size
    } cases[] = {
        // The plain layout: half the sectors.
        {"/dev/sda1 2048 83 4980480\n/dev/sda3 9437184 fd 100000\n", 2490240 - 10240, true, false},
        {"/dev/sda1 2048 83 4980480\n/dev/sda3 9437184 fd 100000\n", 2490240 - 10239, false, false},
        // The known layouts that can be enlarged, the next partition starting above 1333331.
        {"/dev/sda1 2048 83 530082\n/dev/sda3 1333332 fd 100000\n", 362455 - 10240, true, true},
        {"/dev/sda1 2048 83 530082\n/dev/sda3 1333332 fd 100000\n", 362455 - 10239, false, true},
        {"/dev/sda1 2048 83 273042\n/dev/sda3 1333332 fd 100000\n", 362455 - 10240, true, true},
        // Starting at 1333331 the layout is not resizeable: half of 273042 sectors.
        {"/dev/sda1 2048 83 273042\n/dev/sda3 1333331 fd 100000\n", 136521 - 10240, true, false},
        {"/dev/sda1 2048 83 273042\n/dev/sda3 1333331 fd 100000\n", 136521 - 10239, false, false},
        // No partition 3: not resizeable; no partition 1: no room at all.
        {"/dev/sda1 2048 83 530082\n", 265041 - 10240, true, false},
        {"/dev/sda3 1333332 fd 100000\n", 0, false, false},
    };
    for (const auto &c : cases) {
        vt::WriteFile(kSfdiskTable, c.table);
        EXPECT_EQ(UPDTSysPartitionHasRoom(c.neededKB), c.room) << c.table << c.neededKB;
        unsigned long long size = 0;
        if (sscanf(c.table, "/dev/sda1 %*u %*x %llu", &size) == 1) {
            EXPECT_EQ(UPDTSysPartitionResizeable(size), c.resizeable) << c.table;
        }
    }
    std::vector<vt::StandinCall> calls = vt::StandinCalls("sfdisk");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().args, (std::vector<std::string>{"-l", "-uS", "-N1", "/dev/sda"}));
}

TEST(SysPartitionHasRoom, PartitionLineFields) {
    VELS_REQUIRE_SANDBOX();
    vt::InstallStandin("sfdisk", "/sbin/sfdisk");
    vt::WriteFile(kSfdiskTable, "/dev/sda1 2048 83 4980480\n"
                                "/dev/sda2\t4982528\tfd\t4194304\n"
                                "/dev/sda3 9177088 83\n"
                                "/dev/sda4\n");
    struct Case {
        int n;
        const char *device;
        long long result; // the size; -1 for none
        unsigned long start, type;
    } cases[] = {
        {1, "/dev/sda", 4980480, 2048, 0x83},
        {1, "sda", 4980480, 2048, 0x83},
        {2, "/dev/sda", 4194304, 4982528, 0xfd}, // fields apart by tabs
        {3, "/dev/sda", -1, 0, 0},               // no size
        {4, "/dev/sda", -1, 0, 0},               // only the device name
        {5, "/dev/sda", -1, 0, 0},               // no line at all
        {0, "/dev/sda", -1, 0, 0},
        {1, nullptr, -1, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " " + (c.device != nullptr ? c.device : "null"));
        unsigned long start = 0, type = 0;
        EXPECT_EQ(SfdiskPartitionRun(c.n, c.device, &start, &type), c.result);
        if (c.result >= 0) {
            EXPECT_EQ(start, c.start);
            EXPECT_EQ(type, c.type);
        }
    }
    // The tool runs for the valid arguments only, always with the whole device path.
    std::vector<vt::StandinCall> calls = vt::StandinCalls("sfdisk");
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"-l", "-uS", "-N1", "/dev/sda"}));
}

TEST(SysPartitionHasRoom, AliUnitsUsePartitionsFiveAndSeven) {
    VELS_REQUIRE_SANDBOX();
    WriteRunning(42218, false, {{"ali_vxo", "yes"}});
    vt::InstallStandin("sfdisk", "/sbin/sfdisk");
    vt::WriteFile(kSfdiskTable, "/dev/sda1 2048 83 100\n/dev/sda3 2048 83 100\n"
                                "/dev/sda5 2048 83 530082\n/dev/sda7 1400000 83 100000\n");
    EXPECT_TRUE(UPDTSysPartitionHasRoom(362455 - 10240));
    EXPECT_FALSE(UPDTSysPartitionHasRoom(362455 - 10239));
}

TEST(CheckPackageSize, SystemPartitionBoundary) {
    VELS_REQUIRE_SANDBOX();
    WriteRunning(42218);
    std::unique_ptr<vt::LoopImage> md0;
    const uint64_t kb = RaidKB(md0);

    UpdateSpec u;
    u.extractKB = kb - UPDT_SYS_PARTITION_RESERVE_KB;
    WriteUpdate(u);
    UPDT_PATCH_INFO pkg;
    memset(&pkg, 0x5A, sizeof(pkg));
    EXPECT_EQ(Check(0, &pkg), 0);
    EXPECT_EQ(ExtraMsg(), "");
    EXPECT_EQ(pkg.buildnumber, 64570); // the record the extraction reads
    EXPECT_EQ(pkg.extractsize, u.extractKB);
    EXPECT_STREQ(pkg.unique, kUnique);

    u.extractKB += 1;
    WriteUpdate(u);
    EXPECT_EQ(Check(0), UPDT_ERR_NO_SPACE);
    EXPECT_EQ(ExtraMsg(), kSystemVolumeMessage);
}

TEST(CheckPackageSize, Refusals) {
    VELS_REQUIRE_SANDBOX();
    std::unique_ptr<vt::LoopImage> md0;
    RaidKB(md0);
    struct Case {
        const char *what;
        int runningBuild;
        UpdateSpec update;
        bool writeUpdate;
        int result;
        const char *message;
    } cases[] = {
        {"other unit", 42218, {64570, "vels_arm_ds2", 1024, 4}, true, UPDT_ERR_OTHER_UNIT, ""},
        {"not newer", 42218, {42218, kUnique, 1024, 4}, true, 10, ""},
        {"needs interim",
         7000,
         {64570, kUnique, 1024, 4},
         true,
         20,
         "Please upgrade to VXO 6.0-7321 first."},
        {"no VERSION", 42218, {}, false, UPDT_ERR_PATCH_VERSION, ""},
    };
    for (const auto &c : cases) {
        WriteRunning(c.runningBuild);
        unlink((std::string(kUpdateDir) + "/VERSION").c_str());
        if (c.writeUpdate)
            WriteUpdate(c.update);
        EXPECT_EQ(Check(0), c.result) << c.what;
        EXPECT_EQ(ExtraMsg(), c.message) << c.what;
    }
    vt::WriteSettings("/etc.defaults/VERSION", {{"majorversion", "7"}, {"minorversion", "1"}});
    WriteUpdate({});
    EXPECT_EQ(Check(0), UPDT_ERR_SYS_VERSION);
}

std::unique_ptr<vt::LoopImage> Volume(const std::string &at, unsigned mb = 16) {
    return Image("ext4", mb, "", at);
}

// Network install: the system partition as the disk system's device, holding the given
// VERSION (or none). Skips when this build cannot mount it.
class CheckPackageSizeNetworkInstall : public ::testing::Test {
  protected:
    std::unique_ptr<vt::LoopImage> sys;

    void MakeDisk(const Settings *diskVersion) {
        char dev[32] = "";
        if (VELSDiskSysDevicePathGet(dev, sizeof(dev)) < 0 || dev[0] == '\0')
            GTEST_SKIP() << "the system partition's device cannot be looked up in this build";
        vt::TempDir content;
        if (diskVersion != nullptr) {
            vt::WriteSettings(content / "etc.defaults/VERSION", *diskVersion);
            vt::WriteSettings(content / "etc.defaults/velsinfo.conf", {{"unique", kUnique}});
        }
        sys = Image("ext4", 16, dev, "", content.path());
    }

    static bool TmpRootMounted() {
        vlibc::FsInfoPtr info;
        return FSInfoGet("/tmpRoot", vlibc::InOut(info)) == 1;
    }
};

TEST_F(CheckPackageSizeNetworkInstall, DiskSystemNewerOrMissing) {
    VELS_REQUIRE_SANDBOX();
    WriteRunning(42218);
    const Settings newer = Version(7, 2, 70000);
    MakeDisk(&newer);
    if (IsSkipped())
        return;
    WriteUpdate({});
    EXPECT_EQ(Check(1), 10);
    EXPECT_FALSE(TmpRootMounted());

    sys.reset();
    MakeDisk(nullptr);
    EXPECT_EQ(Check(1), 0);
    EXPECT_FALSE(TmpRootMounted());
}

TEST(CheckVolumeSpace, MoreThanTwiceThePackageOnAnInternalVolume) {
    VELS_REQUIRE_SANDBOX();
    auto v1 = Volume("/volume1");
    const uint64_t avail = VLIBFSGetAvailSize("/volume1") / 1024;
    ASSERT_GT(avail, 4u);

    unlink(kMessageFile);
    EXPECT_EQ(updt::CheckVolumeSpace((avail - 1) / 2), 0);
    EXPECT_EQ(ExtraMsg(), "");

    const uint64_t tooMuch = avail / 2 + avail % 2;
    EXPECT_EQ(updt::CheckVolumeSpace(tooMuch), UPDT_ERR_NO_SPACE);
    const uint64_t wantedMB = 2 * tooMuch / 1024 + 1;
    char want[256];
    snprintf(want, sizeof(want),
             "Insufficient capacity for update. Please make sure the volume has at least %.2f MB "
             "available.",
             static_cast<double>(wantedMB));
    EXPECT_EQ(ExtraMsg(), want);
    EXPECT_TRUE(vt::SyslogContains(
        "[CheckPackageSize] Find [1] internal volume, external volume count= [0]"));
    // A size near the top of the range never wraps into a small need.
    EXPECT_EQ(updt::CheckVolumeSpace(UINT64_MAX / 2 + 1), UPDT_ERR_NO_SPACE);
}

TEST(CheckVolumeSpace, OnlyExternalVolumesPass) {
    VELS_REQUIRE_SANDBOX();
    auto usb = Volume("/volumeUSB1/usbshare");
    EXPECT_EQ(updt::CheckVolumeSpace(1ull << 40), 0);

    // With an internal volume beside it the same need no longer fits; a second internal volume
    // with room is enough.
    auto v1 = Volume("/volume1");
    unlink(kMessageFile);
    EXPECT_EQ(updt::CheckVolumeSpace(1ull << 40), UPDT_ERR_NO_SPACE);
    EXPECT_TRUE(vt::SyslogContains(
        "[CheckPackageSize] Find [2] internal volume, external volume count= [1]"));
    auto v2 = Volume("/volume2", 64);
    const uint64_t avail1 = VLIBFSGetAvailSize("/volume1") / 1024;
    EXPECT_EQ(updt::CheckVolumeSpace(avail1), 0);
}

// The log line counts every directory of the list, also those after the volume that has room.
TEST(CheckVolumeSpace, PassingLogCountsTheWholeList) {
    VELS_REQUIRE_SANDBOX();
    auto v1 = Volume("/volume1");
    auto usb = Volume("/volumeUSB1/usbshare");
    EXPECT_EQ(updt::CheckVolumeSpace(1), 0);
    EXPECT_TRUE(vt::SyslogContains(
        "[CheckPackageSize] Find [2] internal volume, external volume count= [1]"));
    EXPECT_TRUE(vt::SyslogContains("CheckPackageSize, err=0"));
}

TEST_F(CheckPackageSizeNetworkInstall, VolumeCheckOnOldRunningBuilds) {
    VELS_REQUIRE_SANDBOX();
    WriteRunning(7000); // the unit's flags are read once: before the disk is looked up
    MakeDisk(nullptr);
    if (IsSkipped())
        return;
    auto v1 = Volume("/volume1");
    // Builds up to 7277 extract on a volume; newer ones skip the volume check entirely.
    struct Case {
        int runningBuild;
        uint64_t packageKB;
        int result;
    } cases[] = {
        {7000, 1ull << 30, UPDT_ERR_NO_SPACE},
        {7000, 4, 0},
        {7277, 1ull << 30, UPDT_ERR_NO_SPACE},
        {7278, 1ull << 30, 0},
    };
    for (const auto &c : cases) {
        WriteRunning(c.runningBuild);
        UpdateSpec u;
        u.packageKB = c.packageKB;
        WriteUpdate(u);
        EXPECT_EQ(Check(1), c.result) << c.runningBuild << " " << c.packageKB;
        if (c.result == 0) {
            EXPECT_EQ(ExtraMsg(), "") << c.runningBuild;
        }
    }
}

// The whole updater on the generated appliance: past the checks on a fitting update, stopped
// with 16 on a system partition that is too small.
TEST(RunFullUpdate, ChecksPassOrStopWithNoSpace) {
    VELS_REQUIRE_SANDBOX();
    vt::MakeAppliance({"--md0-mb", "8"});
    vt::RunResult small = vt::RunUpdater();
    EXPECT_EQ(small.status, UPDT_ERR_NO_SPACE) << small.err;
    EXPECT_EQ(ExtraMsg(), kSystemVolumeMessage);
    EXPECT_EQ(vt::ReadFile("/tmp/update.progress").substr(0, 6), "A:-16:");
}

TEST(RunFullUpdate, FittingUpdateGetsPastTheChecks) {
    VELS_REQUIRE_SANDBOX();
    vt::MakeAppliance();
    vt::RunResult r = vt::RunUpdater();
    EXPECT_NE(r.status, UPDT_ERR_NO_SPACE) << r.err;
    EXPECT_EQ(ExtraMsg(), "");
    EXPECT_FALSE(vt::SyslogContains("fail to analyze, error ="));
    // Past the checks the road starts the boot side.
    EXPECT_TRUE(vt::SyslogContains("==== Start flash update ===="));
    EXPECT_TRUE(vt::FileExists("/var/log/velsupdate.log"));
    bool upgradeLine = false;
    for (const auto &line : vt::ReadLines("/var/log/velsupdate.log"))
        upgradeLine =
            upgradeLine ||
            line.find("\tUpgrade from version 7.1.42661 to version 7.2.42962") != std::string::npos;
    EXPECT_TRUE(upgradeLine);
}

} // namespace
