// The root-file-system and package payloads moved or decompressed onto a real volume, their
// checksum line, their removal, the root partition's mount and the chunked copy and comparison,
// inside the appliance sandbox.
#include "support/files.h"
#include "support/loopdev.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/standins.h"
#include "support/syslog.h"

#include <updt/extract.h>
#include <updt/info.h>
#include <updt/updater.h>
#include <vlibc/cksum.h>
#include <vlibc/fs.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace vt = vels::test;

namespace {

constexpr const char *kUpdateDir = "/tmp/upd";
constexpr const char *kVolume = "/volume1";
constexpr const char *kProgress = "/tmp/update.progress";
constexpr const char *kArchive = "/tmp/upd/hda1.tgz";
constexpr const char *kArchiveCopy = "/tmp/hda1.tgz.orig";
constexpr const char *kTar = "/volume1/VelsUpgrade.tar";
constexpr const char *kTgz = "/volume1/VelsUpgrade.tar.gz";
constexpr const char *kChecksum = "/volume1/checksum.vels";
constexpr size_t kRootBytes = size_t{600} * 1024;

std::string Noise(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (char &c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

void Shell(const std::string &line) {
    vt::RunResult r = vt::RunProgram({"/bin/sh", "-c", line});
    ASSERT_EQ(r.status, 0) << line << ": " << r.err;
}

uint64_t FreeKB(const char *path) {
    struct statfs fs;
    if (statfs(path, &fs) != 0)
        return 0;
    return static_cast<uint64_t>(fs.f_bsize) * fs.f_bavail / 1024;
}

std::string Progress() {
    return vt::FileExists(kProgress) ? vt::ReadFile(kProgress) : "";
}

// The payload's checksum line must be what the boot check accepts: the tool's CRC and size of
// the file, its name, and its sampled checksum.
void ExpectChecksumLine(const std::string &path, const std::string &name) {
    std::vector<std::string> lines = vt::ReadLines(kChecksum);
    ASSERT_EQ(lines.size(), 1u);
    VLIBC_CKSUM_ENTRY e{};
    ASSERT_EQ(VLIBCCksumParseLine(lines[0].c_str(), &e), 1) << lines[0];
    EXPECT_EQ(std::string(e.name), name);
    uint32_t crc = 0;
    long long size = 0;
    ASSERT_EQ(VLIBCCksumFile(path.c_str(), &crc, &size), 0);
    EXPECT_EQ(e.crc, crc);
    EXPECT_EQ(e.size, size);
    long first = 0, second = 0, third = 0;
    ASSERT_EQ(VLIBCCksumSample(path.c_str(), &first, &second, &third), 0);
    ASSERT_EQ(e.hasSample, 1);
    EXPECT_EQ(e.sampleSum, first + third);
    EXPECT_EQ(e.sampleCount, second);
    EXPECT_EQ(VLIBCCksumCheckDir(kVolume), 0);
}

class ExtractPackage : public ::testing::Test {
  protected:
    void SetUp() override {
        VELS_REQUIRE_SANDBOX();
        volume_ = std::make_unique<vt::LoopImage>("", 32, "ext4", kVolume);
        vt::MkdirP(kUpdateDir);
        snprintf(gUPDTUpdateDir, sizeof(gUPDTUpdateDir), "%s", kUpdateDir);
        snprintf(gUPDTVolumePath, sizeof(gUPDTVolumePath), "%s", kVolume);
        vt::InstallStandin("cksum", "/usr/bin/cksum");
        vt::WriteFile("/tmp/rootfs/etc/data", Noise(kRootBytes, 7));
        Shell("tar -C /tmp/rootfs -cf /tmp/root.tar . && xz -T1 -0 -c /tmp/root.tar > " +
              std::string(kArchiveCopy));
        tar_ = vt::ReadFile("/tmp/root.tar");
        tgz_ = vt::ReadFile(kArchiveCopy);
        PlaceArchive();
    }

    void PlaceArchive() { vt::WriteFile(kArchive, tgz_); }

    // The real xz moved aside and the stand-in put in its place, in the given mode.
    static void SlowOrFailingXz(const std::string &mode) {
        ASSERT_EQ(rename("/usr/bin/xz", "/usr/bin/xz.real"), 0);
        vt::InstallStandin("xz", "/usr/bin/xz");
        vt::WriteFile("/tmp/standin-xz.mode", mode);
    }

    std::unique_ptr<vt::LoopImage> volume_;
    std::string tar_;
    std::string tgz_;
};

TEST_F(ExtractPackage, ModeFollowsTheVolumeSpace) {
    struct Case {
        const char *what;
        bool zeroSizes;
        int64_t overFree; // the record's total minus what the volume can hold beside the reserve
        int decompress;
        bool expectTar;
        std::string log;
    };
    const uint64_t freeKB = FreeKB(kVolume);
    ASSERT_GT(freeKB, 20000u);
    const std::vector<Case> cases = {
        {"exactly room for all plus 10240 KB", false, 0, 0, true, ""},
        {"1 KB less", false, 1, 0, false,
         "Require " + std::to_string(freeKB + 1) + " KB > free space " + std::to_string(freeKB) +
             " KB"},
        {"record without sizes", true, 0, 0, false, "Bad parameters 0"},
        {"asked to decompress on a full volume", false, 1000000, 1, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UPDTRemovePayload();
        unlink(kChecksum);
        PlaceArchive();
        sync(); // blocks freed by the removal are counted once the journal has them
        UPDT_PATCH_INFO pkg{};
        if (!c.zeroSizes) {
            // Split over the four sizes: the check adds them all up.
            uint64_t total = FreeKB(kVolume) - 10240 + c.overFree;
            pkg.packageextractsize = 100;
            pkg.indexdbextractsize = 20;
            pkg.velshdpackimgextractsize = 3;
            pkg.extractsize = total - 123;
        }
        ASSERT_EQ(UPDTExtractPackage(&pkg, c.decompress), 0);
        if (c.expectTar) {
            EXPECT_EQ(vt::ReadFile(kTar), tar_);
            EXPECT_FALSE(vt::FileExists(kTgz));
            EXPECT_TRUE(vt::FileExists(kArchive));
            ExpectChecksumLine(kTar, "VelsUpgrade.tar");
        } else {
            EXPECT_EQ(vt::ReadFile(kTgz), tgz_);
            EXPECT_FALSE(vt::FileExists(kTar));
            EXPECT_FALSE(vt::FileExists(kArchive));
            ExpectChecksumLine(kTgz, "VelsUpgrade.tar.gz");
        }
        if (!c.log.empty()) {
            EXPECT_TRUE(vt::SyslogContains(c.log)) << c.log;
        }
        EXPECT_EQ(Progress().rfind("C:70:", 0), 0u) << Progress();
    }
}

// While xz runs, progress 'C' follows the size of the growing target against the record's
// root-file-system size; a record without that size keeps it at 0.
TEST_F(ExtractPackage, DecompressionProgressFromTheGrowingTarget) {
    SlowOrFailingXz("halves");
    const size_t half = tar_.size() / 2;
    vt::WriteFile("/tmp/standin-xz.half", std::to_string(half));
    const uint64_t rootKB = tar_.size() / 1024;
    const uint64_t wholePercent = half / 1024 * 100 / rootKB;
    struct Case {
        uint64_t rootKB;
        int expected;
    };
    const std::vector<Case> cases = {
        {rootKB, static_cast<int>(static_cast<double>(wholePercent) * 0.7)},
        {0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rootKB);
        UPDTRemovePayload();
        unlink("/tmp/standin-xz.progress");
        UPDT_PATCH_INFO pkg{};
        pkg.extractsize = c.rootKB;
        ASSERT_EQ(UPDTExtractPackage(&pkg, 1), 0);
        EXPECT_EQ(vt::ReadFile(kTar), tar_);
        std::string seen = vt::ReadFile("/tmp/standin-xz.progress");
        EXPECT_EQ(seen.rfind("C:" + std::to_string(c.expected) + ":", 0), 0u) << seen;
        EXPECT_EQ(Progress().rfind("C:70:", 0), 0u);
    }
}

// A decompression that fails, also one whose child is killed, removes every payload target.
TEST_F(ExtractPackage, FailedDecompressionRemovesThePayload) {
    SlowOrFailingXz("fail");
    for (const char *mode : {"fail", "kill-parent"}) {
        SCOPED_TRACE(mode);
        vt::WriteFile("/tmp/standin-xz.mode", mode);
        vt::WriteFile("/volume1/VelsUpgradePackages/old", "x");
        vt::WriteFile("/volume1/VelsUpgradeIndexdb.txz", "x");
        UPDT_PATCH_INFO pkg{};
        pkg.extractsize = 1000;
        EXPECT_EQ(UPDTExtractPackage(&pkg, 1), -1);
        EXPECT_FALSE(vt::FileExists(kTar));
        EXPECT_FALSE(vt::FileExists("/volume1/VelsUpgradePackages"));
        EXPECT_FALSE(vt::FileExists("/volume1/VelsUpgradeIndexdb.txz"));
        EXPECT_FALSE(vt::FileExists(kChecksum));
    }
    // The command reads in the log as the line UPDTExecute would have run.
    const std::string xz = "/usr/bin/xz -cd /tmp/upd/hda1.tgz > /volume1/VelsUpgrade.tar";
    EXPECT_TRUE(vt::SyslogContainsInOrder(
        {"UPDTExecute(", "): failed to execute cmd=[" + xz + "], ret = 1"}));
    EXPECT_TRUE(vt::SyslogContains("UPDTExecute(" + xz + ") fail."));
}

// Moves onto a volume path that is not there: the root payload fails the extraction, the package
// moves are only logged; each failure names its command as the Part's lines read.
TEST_F(ExtractPackage, FailedMovesAreLoggedWithTheirCommands) {
    snprintf(gUPDTVolumePath, sizeof(gUPDTVolumePath), "%s", "/volume9");
    UPDT_PATCH_INFO pkg{};
    pkg.extractsize = 100;
    EXPECT_EQ(UPDTExtractPackage(&pkg, 0), -1);
    EXPECT_TRUE(vt::FileExists(kArchive));
    const std::string mv = "/bin/mv -f /tmp/upd/hda1.tgz /volume9/VelsUpgrade.tar.gz";
    for (const std::string &line :
         {std::string("Failed to statfs /volume9 ["),
          std::string("Move hda1.tgz to VelsUpgrade.tar.gz"),
          "failed to execute cmd=[" + mv + "], ret = 1", "UPDTExecute(" + mv + ") fail."})
        EXPECT_TRUE(vt::SyslogContains(line)) << line;

    unlink(kArchive);
    vt::WriteFile("/tmp/upd/packages/a.spk", "pkg");
    vt::WriteFile("/tmp/upd/indexdb.txz", "idx");
    vt::WriteFile("/tmp/upd/velshdpack_img.txz", "img");
    vt::WriteFile("/tmp/upd/sas_fw_upgrade_tool/new", "new");
    EXPECT_EQ(UPDTExtractPackage(&pkg, 0), 0);
    for (const char *line :
         {"mv packages to /volume9/VelsUpgradePackages fail.",
          "mv indexdb.txz to /volume9/VelsUpgradeIndexdb.txz fail.",
          "mv velshdpack_img.txz to /volume9/VelsUpgradeVelshdpackImg.txz fail.",
          "/bin/mv -f /tmp/upd/sas_fw_upgrade_tool /volume9/sas_fw_upgrade_tool fail.",
          ("failed to execute cmd=[/bin/mv -f /tmp/upd/indexdb.txz "
           "/volume9/VelsUpgradeIndexdb.txz], ret = 1")})
        EXPECT_TRUE(vt::SyslogContains(line)) << line;
    EXPECT_TRUE(vt::FileExists("/tmp/upd/indexdb.txz"));
    EXPECT_EQ(Progress().rfind("C:70:", 0), 0u);
}

// A checksum tool that fails leaves no usable checksum line: the payload is not kept.
TEST_F(ExtractPackage, FailedChecksumToolFailsThePayload) {
    vt::InstallStandin("exitfile", "/usr/bin/cksum");
    vt::WriteFile("/tmp/standin-cksum.status", "1");
    UPDT_PATCH_INFO pkg{};
    EXPECT_EQ(UPDTExtractPackage(&pkg, 0), -1);
    EXPECT_FALSE(vt::FileExists(kTgz));
    EXPECT_FALSE(vt::FileExists(kChecksum));
    EXPECT_TRUE(vt::SyslogContains("Failed to write checksum of /volume1/VelsUpgrade.tar.gz under "
                                   "/volume1"));
    char cwd[256];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    EXPECT_STRNE(cwd, kVolume);
}

TEST_F(ExtractPackage, UnwritableChecksumFileFailsThePayload) {
    vt::MkdirP("/volume1/checksum.vels"); // fopen "w" of a directory fails
    UPDT_PATCH_INFO pkg{};
    EXPECT_EQ(UPDTExtractPackage(&pkg, 0), -1);
    EXPECT_FALSE(vt::FileExists(kTgz));
    for (const char *line :
         {"Failed to open file /volume1/checksum.vels", "Failed to write checksum file",
          "Failed to write checksum of /volume1/VelsUpgrade.tar.gz under /volume1"})
        EXPECT_TRUE(vt::SyslogContains(line)) << line;
}

TEST_F(ExtractPackage, WithoutRootArchiveOnlyThePackagesMove) {
    unlink(kArchive);
    vt::WriteFile("/tmp/upd/packages/a.spk", "pkg");
    vt::WriteFile("/tmp/upd/indexdb.txz", "idx");
    vt::WriteFile("/tmp/upd/velshdpack_img.txz", "img");
    vt::WriteFile("/tmp/upd/sas_fw_upgrade_tool/new", "new");
    vt::WriteFile("/volume1/sas_fw_upgrade_tool/old", "old");
    UPDT_PATCH_INFO pkg{};
    ASSERT_EQ(UPDTExtractPackage(&pkg, 0), 0);
    EXPECT_EQ(vt::ReadFile("/volume1/VelsUpgradePackages/a.spk"), "pkg");
    EXPECT_EQ(vt::ReadFile("/volume1/VelsUpgradeIndexdb.txz"), "idx");
    EXPECT_EQ(vt::ReadFile("/volume1/VelsUpgradeVelshdpackImg.txz"), "img");
    EXPECT_EQ(vt::ReadFile("/volume1/sas_fw_upgrade_tool/new"), "new");
    EXPECT_FALSE(vt::FileExists("/volume1/sas_fw_upgrade_tool/old"));
    for (const char *gone :
         {"packages", "indexdb.txz", "velshdpack_img.txz", "sas_fw_upgrade_tool"})
        EXPECT_FALSE(vt::FileExists(std::string(kUpdateDir) + "/" + gone)) << gone;
    EXPECT_FALSE(vt::FileExists(kTar));
    EXPECT_FALSE(vt::FileExists(kTgz));
    EXPECT_FALSE(vt::FileExists(kChecksum));
    EXPECT_EQ(Progress().rfind("C:70:", 0), 0u);
}

// Sizes from the update that add up past 64 bits count as more than any volume holds: the
// archive is moved, never decompressed onto a volume it would fill.
TEST_F(ExtractPackage, HugeSizesSaturateIntoTheMove) {
    struct Case {
        const char *what;
        uint64_t extract, packages;
    };
    const std::vector<Case> cases = {
        {"the sum wraps to a small one", 1000, UINT64_MAX - 500},
        {"the sum plus the reserve wraps", UINT64_MAX - 5000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UPDTRemovePayload();
        unlink(kChecksum);
        PlaceArchive();
        UPDT_PATCH_INFO pkg{};
        pkg.extractsize = c.extract;
        pkg.packageextractsize = c.packages;
        ASSERT_EQ(UPDTExtractPackage(&pkg, 0), 0);
        EXPECT_FALSE(vt::FileExists(kTar));
        EXPECT_EQ(vt::ReadFile(kTgz), tgz_);
        ExpectChecksumLine(kTgz, "VelsUpgrade.tar.gz");
    }
}

// A payload that an earlier run left on the volume (killed part-way) while "hda1.tgz" is still
// in the update directory is made anew in the form this run chooses: never both forms, and the
// room the leftover took counts as free.
TEST_F(ExtractPackage, EarlierPayloadIsReplacedInTheChosenForm) {
    struct Case {
        const char *what;
        const char *leftover;
        int decompress;
        bool tar; // the form this run makes
    };
    const std::vector<Case> cases = {
        {"half a tar, then a move", kTar, 0, false},
        {"part of a moved archive, then decompression", kTgz, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UPDTRemovePayload();
        PlaceArchive();
        vt::WriteFile(c.leftover, (c.leftover == std::string(kTar) ? tar_ : tgz_).substr(0, 1000));
        vt::WriteFile(kChecksum, "1 2 stale\n");
        UPDT_PATCH_INFO pkg{};
        // Only the move fits, unless asked to decompress.
        pkg.extractsize = FreeKB(kVolume);
        ASSERT_EQ(UPDTExtractPackage(&pkg, c.decompress), 0);
        EXPECT_EQ(vt::FileExists(kTar), c.tar);
        EXPECT_EQ(vt::FileExists(kTgz), !c.tar);
        if (c.tar) {
            EXPECT_EQ(vt::ReadFile(kTar), tar_);
            ExpectChecksumLine(kTar, "VelsUpgrade.tar");
        } else {
            EXPECT_EQ(vt::ReadFile(kTgz), tgz_);
            ExpectChecksumLine(kTgz, "VelsUpgrade.tar.gz");
        }
    }
}

// The line "checksum.vels" holds for path, as the extraction writes it.
std::string LineOf(const std::string &path, const std::string &name) {
    uint32_t crc = 0;
    long long size = 0;
    long first = 0, second = 0, third = 0;
    if (VLIBCCksumFile(path.c_str(), &crc, &size) != 0 ||
        VLIBCCksumSample(path.c_str(), &first, &second, &third) != 0)
        return "";
    return std::to_string(crc) + " " + std::to_string(size) + " " + name + " " +
           std::to_string(first + third) + " " + std::to_string(second) + "\n";
}

// An earlier run, killed between moving the archive and writing its line, left the payload on
// the volume and no "hda1.tgz" in the update directory: the run never succeeds with the payload
// lacking its line. The moved archive is whole and gets its line; a decompressed payload
// without its source passes only with its own line.
TEST_F(ExtractPackage, PayloadLeftByAnEarlierRunEndsWithItsLine) {
    enum List { None, Cut, Right };
    struct Case {
        const char *what;
        bool tar; // the decompressed form, else the moved archive
        List list;
        int result;
        bool written; // the line was (re)written
    };
    const std::vector<Case> cases = {
        {"moved archive without its line", false, None, 0, true},
        {"moved archive with a cut line", false, Cut, 0, true},
        {"moved archive with its line", false, Right, 0, false},
        {"decompressed payload without its line", true, None, -1, false},
        {"decompressed payload with a cut line", true, Cut, -1, false},
        {"decompressed payload with its line", true, Right, 0, false},
    };
    unlink(kArchive);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UPDTRemovePayload();
        unlink(kChecksum);
        const std::string payload = c.tar ? kTar : kTgz;
        const std::string name = c.tar ? "VelsUpgrade.tar" : "VelsUpgrade.tar.gz";
        vt::WriteFile(payload, c.tar ? tar_ : tgz_);
        const std::string line = LineOf(payload, name);
        if (c.list == Cut)
            vt::WriteFile(kChecksum, line.substr(0, line.size() / 2));
        else if (c.list == Right)
            vt::WriteFile(kChecksum, line);
        const size_t before = vt::SyslogLines().size();
        UPDT_PATCH_INFO pkg{};
        EXPECT_EQ(UPDTExtractPackage(&pkg, 0), c.result);
        const std::vector<std::string> log = vt::SyslogLines();
        bool writing = false;
        for (size_t i = before; i < log.size(); ++i)
            writing = writing ||
                      log[i].find("without its checksum line, writing it") != std::string::npos;
        EXPECT_EQ(writing, c.written);
        if (c.result == 0) {
            EXPECT_EQ(vt::ReadFile(payload), c.tar ? tar_ : tgz_);
            ExpectChecksumLine(payload, name);
        } else {
            EXPECT_FALSE(vt::FileExists(payload)) << "a failed payload is removed";
        }
    }
}

using RemovePayload = ExtractPackage;

TEST_F(RemovePayload, TakesOnlyTheTargets) {
    const std::vector<std::string> targets = {
        "VelsUpgrade.tar",        "VelsUpgrade.tar.gz",           "VelsUpgradePackages/a/b",
        "VelsUpgradeIndexdb.txz", "VelsUpgradeVelshdpackImg.txz", "sas_fw_upgrade_tool/x"};
    for (const std::string &t : targets)
        vt::WriteFile(std::string(kVolume) + "/" + t, "x");
    vt::WriteFile("/volume1/keep.txt", "keep");
    EXPECT_EQ(UPDTRemovePayload(), 0);
    for (const char *t :
         {"VelsUpgrade.tar", "VelsUpgrade.tar.gz", "VelsUpgradePackages", "VelsUpgradeIndexdb.txz",
          "VelsUpgradeVelshdpackImg.txz", "sas_fw_upgrade_tool"})
        EXPECT_FALSE(vt::FileExists(std::string(kVolume) + "/" + t)) << t;
    EXPECT_EQ(vt::ReadFile("/volume1/keep.txt"), "keep");
    EXPECT_EQ(UPDTRemovePayload(), 0);
}

TEST(MountRoot, MountsOnceAndReportsTheMountStatus) {
    VELS_REQUIRE_SANDBOX();
    vt::LoopImage md0("/dev/md0", 16, "ext4");
    ASSERT_EQ(UPDTMountRoot("/dev/md0"), 0);
    ASSERT_EQ(UPDTMountRoot("/dev/md0"), 0);
    EXPECT_TRUE(vt::SyslogContains("already mounted. dev=/dev/md0, path=/tmpRoot"));
    int mounts = 0;
    for (const std::string &line : vt::ReadLines("/proc/mounts"))
        mounts += line.find(" /tmpRoot ") != std::string::npos;
    EXPECT_EQ(mounts, 1);
    umount2("/tmpRoot", MNT_DETACH);
    int status = UPDTMountRoot("/dev/missing");
    EXPECT_GT(status, 0);
    EXPECT_TRUE(vt::SyslogContains("mount root partition failed. devPath=/dev/missing, "
                                   "path=/tmpRoot"));
}

// Another device left mounted at "/tmpRoot" (a killed run) is taken down before the mount, so
// the system partition is not stacked over it and the unmount at the end leaves nothing.
TEST(MountRoot, StaleMountOfAnotherDeviceIsTakenDown) {
    VELS_REQUIRE_SANDBOX();
    vt::LoopImage md0("/dev/md0", 16, "ext4");
    vt::LoopImage other("/dev/md9", 16, "ext4");
    vt::MkdirP("/tmpRoot");
    ASSERT_EQ(mount("/dev/md9", "/tmpRoot", "ext4", 0, nullptr), 0) << strerror(errno);
    ASSERT_EQ(UPDTMountRoot("/dev/md0"), 0);
    EXPECT_TRUE(vt::SyslogContains("stale mount at /tmpRoot (dev=/dev/md9), unmounting it"));
    std::vector<std::string> at;
    for (const std::string &line : vt::ReadLines("/proc/mounts"))
        if (line.find(" /tmpRoot ") != std::string::npos)
            at.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(at, std::vector<std::string>{"/dev/md0"});
    EXPECT_EQ(UPDTUmount("/tmpRoot"), 0);
    for (const std::string &line : vt::ReadLines("/proc/mounts"))
        EXPECT_EQ(line.find(" /tmpRoot "), std::string::npos) << line;
}

// A link planted at the mount point would send the mount elsewhere: a root-owned directory
// takes its place.
TEST(MountRoot, PlantedLinkAtTheMountPointIsReplaced) {
    VELS_REQUIRE_SANDBOX();
    vt::LoopImage md0("/dev/md0", 16, "ext4");
    vt::MkdirP("/tmp/elsewhere");
    ASSERT_EQ(symlink("/tmp/elsewhere", "/tmpRoot"), 0);
    ASSERT_EQ(UPDTMountRoot("/dev/md0"), 0);
    struct stat st {};
    ASSERT_EQ(lstat("/tmpRoot", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    bool atRoot = false, elsewhere = false;
    for (const std::string &line : vt::ReadLines("/proc/mounts")) {
        atRoot = atRoot || line.find(" /tmpRoot ") != std::string::npos;
        elsewhere = elsewhere || line.find(" /tmp/elsewhere ") != std::string::npos;
    }
    EXPECT_TRUE(atRoot);
    EXPECT_FALSE(elsewhere);
    umount2("/tmpRoot", MNT_DETACH);
}

TEST(MoveFile, MovesOrFails) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteFile("/tmp/a", "a");
    EXPECT_EQ(UPDTMoveFile("/tmp/a", "/tmp/b"), 0);
    EXPECT_EQ(vt::ReadFile("/tmp/b"), "a");
    EXPECT_FALSE(vt::FileExists("/tmp/a"));
    EXPECT_EQ(UPDTMoveFile("/tmp/a", "/tmp/c"), -1);
    EXPECT_TRUE(vt::SyslogContains("mv /tmp/a /tmp/c failed"));
    EXPECT_EQ(UPDTMoveFile(nullptr, "/tmp/c"), -1);
}

TEST(CopyFile, CopiesWholeFilesOnly) {
    VELS_REQUIRE_SANDBOX();
    struct Case {
        const char *what;
        const char *before; // destination before the copy, nullptr for none
        int64_t expected;
        int result;
    };
    const std::string source = "abcdefgh";
    const std::vector<Case> cases = {
        {"longer destination is truncated", "XXXXXXXXXXXXXXXXXXXX", 8, 0},
        {"missing destination is created", nullptr, 8, 0},
        {"source shorter than expected", nullptr, 12, -1},
        // A longer source is copied whole; only the size is logged.
        {"source longer than expected", nullptr, 5, 0},
        {"no expected size", nullptr, 0, -1},
    };
    vt::WriteFile("/tmp/src", source);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink("/tmp/dst");
        if (c.before != nullptr)
            vt::WriteFile("/tmp/dst", c.before);
        EXPECT_EQ(UPDTCopyFile("/tmp/src", "/tmp/dst", c.expected, 3), c.result);
        if (c.result == 0) {
            EXPECT_EQ(vt::ReadFile("/tmp/dst"), source);
        }
    }
    EXPECT_TRUE(vt::SyslogContains("updater.c:"));
    EXPECT_TRUE(vt::SyslogContains("(UPDTCopyFile) read file [/tmp/src] only 8 bytes, 12 bytes "
                                   "needed"));
    EXPECT_TRUE(vt::SyslogContains("(UPDTCopyFile) read file [/tmp/src] only 8 bytes, 5 bytes "
                                   "needed"));
    EXPECT_EQ(UPDTCopyFile(nullptr, "/tmp/dst", 8, 3), -1);
    EXPECT_EQ(UPDTCopyFile("/tmp/missing", "/tmp/dst", 8, 3), -1);
    EXPECT_TRUE(vt::SyslogContains("(UPDTCopyFile) open [/tmp/missing] error: (2)"));
}

TEST(VerifyFile, ComparesByteForByteOverTheExpectedSize) {
    VELS_REQUIRE_SANDBOX();
    struct Case {
        const char *what;
        const char *first;
        const char *second;
        int64_t expected;
        int result;
    };
    const std::vector<Case> cases = {
        {"equal", "abcdefgh", "abcdefgh", 8, 0},
        {"differ in the second chunk", "abcdefgh", "abcdXfgh", 8, -1},
        {"first shorter than expected", "abcdef", "abcdef", 8, -1},
        {"both longer than expected", "abcdefghij", "abcdefghij", 8, 0},
        {"second shorter", "abcdefgh", "abcde", 8, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vt::WriteFile("/tmp/one", c.first);
        vt::WriteFile("/tmp/two", c.second);
        EXPECT_EQ(UPDTVerifyFile("/tmp/one", "/tmp/two", c.expected, 3), c.result);
    }
    EXPECT_TRUE(vt::SyslogContains("(UPDTVerifyFile) compare file [/tmp/one] vs [/tmp/two] error "
                                   "at offset 0x3"));
}

TEST(CopyFile, ProgressOnlyAgainstAKnownTotal) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteFile("/tmp/src", "abcdefgh");
    unlink(kProgress);
    gUPDTBytesHandled = 0;
    gUPDTBytesToHandle = 0;
    ASSERT_EQ(UPDTCopyFile("/tmp/src", "/tmp/dst", 8, 4), 0);
    EXPECT_FALSE(vt::FileExists(kProgress));
    gUPDTBytesHandled = 0;
    gUPDTBytesToHandle = 16;
    ASSERT_EQ(UPDTCopyFile("/tmp/src", "/tmp/dst", 8, 4), 0);
    EXPECT_EQ(Progress().rfind("P:80:", 0), 0u) << Progress();
    ASSERT_EQ(UPDTVerifyFile("/tmp/src", "/tmp/dst", 8, 4), 0);
    EXPECT_EQ(Progress().rfind("P:100:", 0), 0u) << Progress();
}

} // namespace
