// The boot-loader configuration on a real factory partition ("/dev/velsboot1", ext2), the BIOS
// flash with stand-ins for the kernel-module tools and the flash tool, and the partition-name
// lookups, inside the appliance sandbox.
#include "support/files.h"
#include "support/kernel.h"
#include "support/loopdev.h"
#include "support/sandbox.h"
#include "support/standins.h"
#include "support/syslog.h"

#include <updt/boot_loader.h>
#include <vlibc/error.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace vt = vels::test;

namespace {

constexpr const char *kUpdateDir = "/tmp/upd";
constexpr const char *kConf = "set default=0\nmenuentry VXO {}\n";
constexpr const char *kChecksumLine = "3735928559 33 VelsBootLoader.conf";
constexpr const char *kWorkFile = "/tmp/checksum.vels.boot1";
constexpr const char *kCheckMount = "/tmp/check";

bool Mounted(const std::string &point) {
    for (const std::string &line : vt::ReadLines("/proc/mounts"))
        if (line.find(" " + point + " ") != std::string::npos)
            return true;
    return false;
}

void WriteGrubVersion(const std::string &path, const char *version) {
    vt::WriteSettings(path, {{"GRUB_VERSION", version}});
}

// The running system, the unit and an update directory (the current directory) holding a
// boot-loader configuration listed in its "checksum.vels".
void PrepareUpdate(int build, bool conf, const char *fresh, bool listed = true) {
    vt::WriteSettings("/etc.defaults/VERSION", {{"buildnumber", std::to_string(build)}});
    vt::WriteKernelFile("vels_hw_version", "QN481+-j\n");
    vt::MkdirP(kUpdateDir);
    ASSERT_EQ(chdir(kUpdateDir), 0);
    unlink("VelsBootLoader.conf");
    unlink("GRUB_VER");
    if (conf)
        vt::WriteFile("VelsBootLoader.conf", kConf);
    if (fresh != nullptr)
        WriteGrubVersion("GRUB_VER", fresh);
    vt::WriteFile("checksum.vels",
                  std::string(listed ? kChecksumLine : "1 1 other.conf") + "\n12 34 zImage\n");
}

// "/dev/velsboot1" holding the installed GRUB_VER (none for nullptr).
std::unique_ptr<vt::LoopImage> FactoryPartition(const char *installed) {
    vt::TempDir staging("factory");
    if (installed != nullptr)
        WriteGrubVersion(staging / "GRUB_VER", installed);
    vt::LoopImageOptions o;
    o.size_mb = 8;
    o.fstype = "ext2";
    o.device = "/dev/velsboot1";
    o.populate_from = staging.path();
    return std::make_unique<vt::LoopImage>(o);
}

TEST(GrubUpdate, CopiesTheConfigurationWhenTheInstalledLoaderIsOlder) {
    VELS_REQUIRE_SANDBOX();
    struct Case {
        const char *what;
        const char *installed; // GRUB_VERSION on the factory partition, nullptr: no file
        const char *fresh;     // GRUB_VERSION of the update, nullptr: no file
        int build;
        bool conf;
        int result;
        bool copied;
    };
    const std::vector<Case> cases = {
        {"older installed version", "3", "5", 20000, true, 0, true},
        {"equal versions on a newer build", "5", "5", 20000, true, 0, false},
        {"equal versions on build 15024", "5", "5", 15024, true, 0, true},
        {"installed 100 counts as 9999", "100", "5", 20000, true, 0, false},
        {"new 100 counts as -1", "3", "100", 20000, true, 0, false},
        {"no installed version file takes the new one", nullptr, "5", 20000, true, 0, false},
        {"no configuration on an old build", "3", "5", 15000, false, 0, false},
        {"no new version file", "3", nullptr, 20000, true, -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(kWorkFile);
        PrepareUpdate(c.build, c.conf, c.fresh);
        auto boot1 = FactoryPartition(c.installed);
        EXPECT_EQ(UPDTGrubUpdate(), c.result);
        EXPECT_FALSE(Mounted("/tmp/bootmnt"));
        boot1->Mount(kCheckMount);
        std::string copy = std::string(kCheckMount) + "/EFI/boot/VelsBootLoader.conf";
        EXPECT_EQ(vt::FileExists(copy), c.copied);
        if (c.copied) {
            EXPECT_EQ(vt::ReadFile(copy), kConf);
        }
        EXPECT_FALSE(vt::FileExists(kWorkFile)); // gone after every run
        if (c.installed == nullptr) {
            EXPECT_EQ(vt::ReadFile(std::string(kCheckMount) + "/GRUB_VER"),
                      vt::ReadFile("GRUB_VER"));
        }
        boot1->Unmount();
    }
}

// The work file in "/tmp" is made afresh: a link planted there never receives the output, and
// neither the link nor the work file is left.
TEST(GrubUpdate, WorkFileDoesNotFollowAPlantedLink) {
    VELS_REQUIRE_SANDBOX();
    PrepareUpdate(15000, true, "5");
    auto boot1 = FactoryPartition("3");
    vt::WriteFile("/tmp/victim", "keep");
    ASSERT_EQ(symlink("/tmp/victim", kWorkFile), 0);
    ASSERT_EQ(UPDTGrubUpdate(), 0);
    EXPECT_EQ(vt::ReadFile("/tmp/victim"), "keep");
    struct stat st;
    EXPECT_NE(lstat(kWorkFile, &st), 0);
    boot1->Mount(kCheckMount);
    EXPECT_EQ(vt::ReadFile(std::string(kCheckMount) + "/EFI/boot/VelsBootLoader.conf"), kConf);
    boot1->Unmount();
}

TEST(FactoryPartitionUpdate, RetriesFiveTimesThenFails) {
    VELS_REQUIRE_SANDBOX();
    PrepareUpdate(15000, true, "5", /*listed=*/false);
    auto boot1 = FactoryPartition("3");
    int stop = 7;
    EXPECT_EQ(UPDTFactoryPartitionUpdate(&stop), -1);
    EXPECT_EQ(stop, 0);
    EXPECT_TRUE(vt::SyslogContains("Failed to get checksum of VelsBootLoader.conf, Error[1]"));
    EXPECT_TRUE(vt::SyslogContains("failed to update factory partition, retry 4"));
    EXPECT_FALSE(vt::SyslogContains("failed to update factory partition, retry 5"));
    EXPECT_FALSE(Mounted("/tmp/bootmnt"));
    EXPECT_FALSE(vt::FileExists(kWorkFile)); // a failed grep leaves none either
    EXPECT_EQ(UPDTFactoryPartitionUpdate(nullptr), 21);
}

// A factory partition left mounted at the mount point makes the mount fail; the unmount that
// follows the failure clears it, so the next attempt succeeds.
TEST(FactoryPartitionUpdate, APartitionLeftMountedIsClearedForTheRetry) {
    VELS_REQUIRE_SANDBOX();
    PrepareUpdate(20000, true, "5");
    auto boot1 = FactoryPartition("3");
    vt::MkdirP("/tmp/bootmnt");
    ASSERT_EQ(mount("/dev/velsboot1", "/tmp/bootmnt", "ext2", 0, nullptr), 0);
    int stop = 1;
    EXPECT_EQ(UPDTFactoryPartitionUpdate(&stop), 0);
    EXPECT_TRUE(vt::SyslogContains("Failed to mount factory partition"));
    EXPECT_TRUE(vt::SyslogContains("failed to update factory partition, retry 0"));
    EXPECT_FALSE(vt::SyslogContains("failed to update factory partition, retry 1"));
    EXPECT_FALSE(Mounted("/tmp/bootmnt"));
    boot1->Mount(kCheckMount);
    EXPECT_EQ(vt::ReadFile(std::string(kCheckMount) + "/EFI/boot/VelsBootLoader.conf"), kConf);
}

TEST(FactoryPartitionUpdate, SucceedsAtOnce) {
    VELS_REQUIRE_SANDBOX();
    PrepareUpdate(20000, true, "5");
    auto boot1 = FactoryPartition("2");
    int stop = 1;
    EXPECT_EQ(UPDTFactoryPartitionUpdate(&stop), 0);
    EXPECT_EQ(stop, 0);
    EXPECT_FALSE(vt::SyslogContains("failed to update factory partition, retry"));
    EXPECT_FALSE(Mounted("/tmp/bootmnt"));
    EXPECT_FALSE(vt::FileExists(kWorkFile));
    boot1->Mount(kCheckMount);
    EXPECT_EQ(vt::ReadFile(std::string(kCheckMount) + "/EFI/boot/VelsBootLoader.conf"), kConf);
}

TEST(BiosVersionGet, ReadsTheNumberFromTheFourthCharacter) {
    VELS_REQUIRE_SANDBOX();
    vt::FabricateSys("class/dmi");
    struct Case {
        const char *text; // nullptr: no file
        int expected;
        const char *log;
    };
    const std::vector<Case> cases = {
        {"VER12\n", 12, nullptr},
        {"ABC100\n", 100, nullptr},
        {"ABC101\n", -1, "BIOS version wrong"},
        {"AB\n", -1, "can't read BIOS version"},
        {nullptr, -1, "no BIOS version file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(none)");
        unlink("/sys/class/dmi/id/bios_version");
        if (c.text != nullptr)
            vt::WriteSysFile("class/dmi/id/bios_version", c.text);
        EXPECT_EQ(UPDTBiosVersionGet(), c.expected);
        if (c.log != nullptr) {
            EXPECT_TRUE(vt::SyslogContains(c.log)) << c.log;
        }
    }
}

TEST(BiosUpdate, FlashesWithTheUpdatesToolWhenNeeded) {
    VELS_REQUIRE_SANDBOX();
    struct Case {
        const char *what;
        const char *model;
        const char *biosVersion; // nullptr: no version file
        bool image, ini, module;
        int toolStatus, insmodStatus;
        int result;
        bool flashed;
    };
    const std::vector<Case> cases = {
        {"no image", "QN481+", "VER16", false, true, true, 0, 0, 0, false},
        {"QN481+ at version 12", "QN481+", "VER12", true, true, true, 0, 0, 0, false},
        {"QN481+ at version 16", "QN481+", "VER16", true, true, true, 0, 0, 0, true},
        {"QN481+ at version 0", "QN481+", "VER0", true, true, true, 0, 0, 0, true},
        {"QN481+ without a version", "QN481+", nullptr, true, true, true, 0, 0, 0, true},
        {"other model at version 12", "QN793+", "VER12", true, true, true, 0, 0, 0, true},
        {"no platform.ini", "QN793+", "VER12", true, false, true, 0, 0, -1, false},
        {"no module", "QN793+", "VER12", true, true, false, 0, 0, -1, false},
        {"module not loaded", "QN793+", "VER12", true, true, true, 0, 1, -1, false},
        {"tool asks for a reboot", "QN793+", "VER12", true, true, true, 4, 0, 0, true},
        {"tool fails", "QN793+", "VER12", true, true, true, 1, 0, -1, true},
    };
    vt::FabricateSys("class/dmi");
    vt::MkdirP(kUpdateDir);
    ASSERT_EQ(chdir(kUpdateDir), 0);
    vt::InstallStandin("exitfile", "/sbin/insmod");
    vt::InstallStandin("exitfile", "/sbin/rmmod");
    vt::InstallStandin("exitfile", std::string(kUpdateDir) + "/H2OFFT-Lx64");
    const std::string module = "/lib/modules/phy_alloc_0803_x64.ko";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(vt::kStandinLog);
        unlink("/dev/mem");
        unlink("/dev/phy_alloc");
        unlink("bios.ROM");
        unlink("platform.ini");
        unlink(module.c_str());
        unlink("/sys/class/dmi/id/bios_version");
        vt::WriteKernelFile("vels_hw_version", std::string(c.model) + "-j\n");
        if (c.biosVersion != nullptr)
            vt::WriteSysFile("class/dmi/id/bios_version", std::string(c.biosVersion) + "\n");
        if (c.image)
            vt::WriteFile("bios.ROM", "rom");
        if (c.ini)
            vt::WriteFile("platform.ini", "[x]\n");
        if (c.module)
            vt::WriteFile(module, "ko");
        vt::WriteFile("/tmp/standin-H2OFFT-Lx64.status", std::to_string(c.toolStatus));
        vt::WriteFile("/tmp/standin-insmod.status", std::to_string(c.insmodStatus));

        EXPECT_EQ(UPDTBiosUpdate(), c.result);
        std::vector<vt::StandinCall> flashes = vt::StandinCalls("H2OFFT-Lx64");
        EXPECT_EQ(flashes.size(), c.flashed ? 1u : 0u);
        if (c.flashed && !flashes.empty()) {
            EXPECT_EQ(flashes[0].args,
                      (std::vector<std::string>{"bios.ROM", "-BIOS", "-ALL", "-N"}));
            std::vector<vt::StandinCall> inserts = vt::StandinCalls("insmod");
            ASSERT_EQ(inserts.size(), 1u);
            EXPECT_EQ(inserts[0].args, std::vector<std::string>{module});
            struct stat st;
            ASSERT_EQ(stat("/dev/phy_alloc", &st), 0);
            EXPECT_TRUE(S_ISCHR(st.st_mode));
            EXPECT_EQ(major(st.st_rdev), 231u);
            EXPECT_EQ(minor(st.st_rdev), 0u);
        }
        if (c.toolStatus != 0 && c.toolStatus != 4) {
            EXPECT_EQ(VLIBCErrGet(), ERR_EXEC_FAILED);
        }
        std::vector<vt::StandinCall> removals = vt::StandinCalls("rmmod");
        ASSERT_EQ(removals.size(), 1u);
        EXPECT_EQ(removals[0].args, std::vector<std::string>{"phy_alloc"});
    }
}

TEST(GetDeviceByName, LooksUpWithoutCase) {
    VELS_REQUIRE_SANDBOX();
    const char *table[][2] = {
        {"RedBoot", "/dev/mtd0"}, {"zImage", "/dev/mtd1"}, {"FIS directory", "/dev/mtd7"}};
    gUPDTPartitionCount = 3;
    for (int i = 0; i < 3; ++i) {
        snprintf(gUPDTPartitions[i].name, sizeof(gUPDTPartitions[i].name), "%s", table[i][0]);
        snprintf(gUPDTPartitions[i].device, sizeof(gUPDTPartitions[i].device), "%s", table[i][1]);
    }
    ASSERT_NE(SzUPDTGetDeviceByName("fis DIRECTORY"), nullptr);
    EXPECT_STREQ(SzUPDTGetDeviceByName("fis DIRECTORY"), "/dev/mtd7");
    EXPECT_STREQ(SzUPDTGetDeviceByName("REDBOOT"), "/dev/mtd0");
    EXPECT_EQ(SzUPDTGetDeviceByName("rd.gz"), nullptr);
    EXPECT_TRUE(vt::SyslogContains("SzUPDTGetDeviceByName("));
    EXPECT_TRUE(vt::SyslogContains("): unknown partition name [rd.gz]"));
    EXPECT_EQ(SzUPDTGetDeviceByName(nullptr), nullptr);
    EXPECT_TRUE(vt::SyslogContains("): parameter error"));

    char names[4][256] = {"vendor", "RedBoot", "redboot", "FIS directory"};
    EXPECT_EQ(GetIdxByName("REDBOOT", names, 4), 1);
    EXPECT_EQ(GetIdxByName("fis directory", names, 4), 3);
    EXPECT_EQ(GetIdxByName("fis directory", names, 3), -1);
    EXPECT_TRUE(vt::SyslogContains("GetIdxByName("));
    EXPECT_EQ(GetIdxByName(nullptr, names, 4), -1);
}

} // namespace
