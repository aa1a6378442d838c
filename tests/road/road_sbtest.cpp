// Whole updates: the real updater against a generated appliance (tests/road/make_appliance.sh),
// with faults brought in from outside and the partitions checked byte for byte afterwards.
#include <gtest/gtest.h>

#include "support/appliance.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/standins.h"
#include "support/syslog.h"

#include <updt/boot_patch.h>
#include <vlibc/cksum.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vels::test::FileExists;
using vels::test::MakeAppliance;
using vels::test::MkdirP;
using vels::test::ProcessTable;
using vels::test::ReadDirFiles;
using vels::test::ReadFile;
using vels::test::ReadLines;
using vels::test::RunProgram;
using vels::test::RunResult;
using vels::test::RunUpdater;
using vels::test::SyslogLines;
using vels::test::WriteFile;

const std::string kUpd = vels::test::kUpdateDir;
constexpr const char *kWork = "/tmp/appliance";
constexpr const char *kVolume = "/volume1";
constexpr const char *kProgress = "/tmp/update.progress";
constexpr const char *kUpdateLog = "/var/log/velsupdate.log";
constexpr const char *kBootMnt = "/tmp/bootmnt";
constexpr const char *kInspect = "/tmp/road-inspect";
constexpr key_t kBootLockKey = 0x09335808;
constexpr const char *kCongratulations =
    "Congratulations!! The update has been completed!! Do configupdate when next bootup.";
// The images an update brings to the boot partition, in the order of the boot image table.
const std::vector<std::string> kNewImages = {"zImage", "rd.gz", "vender", "grub_cksum.vels"};

std::string Quote(const std::string &s) {
    return "[" + s + "]";
}

// The names under which a boot file's replacement is written beside it.
std::vector<std::string> TempNames(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &name : vels::test::ListDir(dir))
        if (name.rfind(".updt-new.", 0) == 0)
            names.push_back(name);
    return names;
}

std::vector<std::string> Names(const std::map<std::string, std::string> &files) {
    std::vector<std::string> names;
    for (const auto &[name, content] : files)
        names.push_back(name);
    return names;
}

std::string Join(const std::vector<std::string> &words) {
    std::string out;
    for (const auto &w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

size_t Digest(const std::string &path) {
    return std::hash<std::string>{}(ReadFile(path));
}

// The lines of text holding needle without regard to case, as "grep -i" picks them.
std::string GrepI(const std::string &text, const std::string &needle) {
    auto lower = [](std::string s) {
        for (char &c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::string out, line;
    std::istringstream in(text);
    while (std::getline(in, line))
        if (lower(line).find(lower(needle)) != std::string::npos)
            out += line + "\n";
    return out;
}

bool MountedAt(const std::string &point) {
    for (const auto &line : ReadLines("/proc/self/mounts")) {
        std::istringstream in(line);
        std::string source, target;
        in >> source >> target;
        if (target == point)
            return true;
    }
    return false;
}

// What the updater may have left mounted: its mount points, or any appliance partition
// other than the volume.
std::string LeftMounted() {
    std::set<std::string> devices = {"/dev/md0", "/dev/velsboot1", "/dev/velsboot2"};
    for (const auto &line : ReadLines(std::string(kWork) + "/devices")) {
        auto eq = line.find('=');
        if (eq != std::string::npos && line.substr(0, eq) != "md2")
            devices.insert(line.substr(eq + 1));
    }
    std::string out;
    for (const auto &line : ReadLines("/proc/self/mounts")) {
        std::istringstream in(line);
        std::string source, target;
        in >> source >> target;
        if (target == kBootMnt || target == "/tmpRoot" || devices.count(source) != 0)
            out += line + "; ";
    }
    return out;
}

// The boot lock's semaphore value, or -1 when the set does not exist.
int BootLockValue() {
    int id = semget(kBootLockKey, 1, 0);
    return id < 0 ? -1 : semctl(id, 0, GETVAL);
}

// One appliance partition mounted read-only for inspection while the object lives.
class Inspect {
  public:
    Inspect(const std::string &device, const char *fstype)
        : dir_(std::string(kInspect) + device.substr(device.rfind('/'))) {
        MkdirP(dir_);
        // A partition a killed updater left mounted can only be mounted again as it is.
        if (mount(device.c_str(), dir_.c_str(), fstype, MS_RDONLY, nullptr) != 0 &&
            (errno != EBUSY || mount(device.c_str(), dir_.c_str(), fstype, 0, nullptr) != 0))
            throw std::runtime_error("mount " + device + ": " + strerror(errno));
    }
    Inspect(const Inspect &) = delete;
    Inspect &operator=(const Inspect &) = delete;
    ~Inspect() { umount2(dir_.c_str(), MNT_DETACH); }
    const std::string &dir() const { return dir_; }
    std::string operator/(const std::string &name) const { return dir_ + "/" + name; }

  private:
    std::string dir_;
};

// What the disks and the update directory held before the run.
struct Snapshot {
    std::map<std::string, std::string> update;  // regular files of the update directory
    std::map<std::string, std::string> oldBoot; // the boot partition as generated
    std::string oldLoaderConf;                  // the factory partition's boot-loader file
    size_t boot1Image = 0, boot2Image = 0;      // the whole partition images
};

Snapshot TakeSnapshot() {
    Snapshot s;
    s.update = ReadDirFiles(kUpd);
    s.oldBoot = ReadDirFiles(std::string(kWork) + "/boot2");
    s.oldLoaderConf = ReadFile(std::string(kWork) + "/boot1/EFI/boot/VelsBootLoader.conf");
    s.boot1Image = Digest(std::string(kWork) + "/velsboot1.img");
    s.boot2Image = Digest(std::string(kWork) + "/velsboot2.img");
    return s;
}

// The checksum.vels the boot partition gets: the update's lines of the installed images.
std::string NewBootChecksum(const Snapshot &s) {
    std::string expected;
    for (const auto &name : kNewImages)
        expected += GrepI(s.update.at("checksum.vels"), name);
    return expected;
}

enum class Boot {
    New,            // the new images and their checksum list, which verifies
    NewOldChecksum, // the new images, the old checksum list (small update)
    Old,            // exactly the old files
    Untouched,      // not even mounted: the partition image is unchanged
};
enum class Factory { New, Special, Untouched };
enum class Payload { None, Tar, TarGz };
// "velsb@ckup" on the volume: gone, or left by a failure that does not roll back.
enum class Backup { None, OldImages, Left };

// Each check gives "" when it holds, else what differs.
std::string BootProblems(const Snapshot &s, Boot want) {
    if (want == Boot::Untouched)
        return Digest(std::string(kWork) + "/velsboot2.img") == s.boot2Image
                   ? ""
                   : "the boot partition image changed; ";
    Inspect boot("/dev/velsboot2", "ext2");
    auto now = ReadDirFiles(boot.dir());
    std::string p;
    if (want == Boot::Old) {
        if (now != s.oldBoot)
            p += "boot partition holds " + Quote(Join(Names(now))) + ", not exactly the old " +
                 Quote(Join(Names(s.oldBoot))) + "; ";
        return p;
    }
    for (const auto &name : kNewImages)
        if (now.count(name) == 0 || now[name] != s.update.at(name))
            p += name + " is not the new image; ";
    for (const char *gone : {"updater", "VERSION", "hda1.tgz"})
        if (now.count(gone) != 0)
            p += std::string(gone) + " left on the boot partition; ";
    if (want == Boot::NewOldChecksum) {
        if (now["checksum.vels"] != s.oldBoot.at("checksum.vels"))
            p += "checksum.vels replaced in a small update; ";
        return p;
    }
    if (now["checksum.vels"] != NewBootChecksum(s))
        p += "checksum.vels is " + Quote(now["checksum.vels"]) + ", expected " +
             Quote(NewBootChecksum(s)) + "; ";
    if (VELSBootVerifyPatch(boot.dir().c_str()) != 0)
        p += "VELSBootVerifyPatch refuses the boot partition; ";
    return p;
}

std::string FactoryProblems(const Snapshot &s, Factory want) {
    if (want == Factory::Untouched)
        return Digest(std::string(kWork) + "/velsboot1.img") == s.boot1Image
                   ? ""
                   : "the factory partition image changed; ";
    Inspect factory("/dev/velsboot1", "ext2");
    std::string p;
    std::string conf = factory / "EFI/boot/VelsBootLoader.conf";
    if (!FileExists(conf) || ReadFile(conf) != s.update.at("VelsBootLoader.conf"))
        p += "EFI/boot/VelsBootLoader.conf is not the new one; ";
    if (want == Factory::Special) {
        for (const char *name : {"zImage", "rd.gz"})
            if (!FileExists(factory / name) || ReadFile(factory / name) != s.update.at(name))
                p += std::string(name) + " not copied to the factory partition; ";
        if (!FileExists(factory / "EFI/boot/grub.conf") ||
            ReadFile(factory / "EFI/boot/grub.conf") != s.update.at("grub.conf"))
            p += "EFI/boot/grub.conf not copied; ";
    }
    return p;
}

// The line the updater writes next to the payload: "cksum -o 3" of it, then the sample sum and
// the sample count.
std::string ExpectedChecksumLine(const std::string &name) {
    RunResult r = RunProgram({"sh", "-c", "cd /volume1 && /usr/bin/cksum -o 3 " + name});
    std::string line = r.out.substr(0, r.out.find('\n'));
    long first = 0, second = 0, third = 0;
    if (VLIBCCksumSample((std::string(kVolume) + "/" + name).c_str(), &first, &second, &third) != 0)
        return "(cannot sample " + name + ")";
    return line + " " + std::to_string(first + third) + " " + std::to_string(second) + "\n";
}

std::string PayloadProblems(const Snapshot &s, Payload want) {
    const std::string vol = kVolume;
    std::string p;
    bool tar = FileExists(vol + "/VelsUpgrade.tar"), tgz = FileExists(vol + "/VelsUpgrade.tar.gz");
    bool packages = FileExists(vol + "/VelsUpgradePackages/demo.pkg");
    if (want == Payload::None) {
        if (tar || tgz || packages || FileExists(vol + "/VelsUpgradePackages"))
            p += "a payload is left on the volume; ";
        if (FileExists(vol + "/checksum.vels"))
            p += "a payload checksum is left on the volume; ";
        if (!FileExists(kUpd + "/hda1.tgz") ||
            ReadFile(kUpd + "/hda1.tgz") != s.update.at("hda1.tgz"))
            p += "hda1.tgz is gone from the update directory; ";
        return p;
    }
    std::string name = want == Payload::Tar ? "VelsUpgrade.tar" : "VelsUpgrade.tar.gz";
    if (want == Payload::Tar ? tgz : tar)
        p += "both payload forms are on the volume; ";
    if (!FileExists(vol + "/" + name))
        return p + name + " missing; ";
    const std::string &expected =
        want == Payload::Tar ? ReadFile(std::string(kWork) + "/hda1.tar") : s.update.at("hda1.tgz");
    if (ReadFile(vol + "/" + name) != expected)
        p += name + " differs from the update's root file system; ";
    if (!packages)
        p += "VelsUpgradePackages missing; ";
    std::string sum = FileExists(vol + "/checksum.vels") ? ReadFile(vol + "/checksum.vels") : "";
    if (sum != ExpectedChecksumLine(name))
        p += "checksum.vels is " + Quote(sum) + ", expected " + Quote(ExpectedChecksumLine(name)) +
             "; ";
    if (want == Payload::TarGz && FileExists(kUpd + "/hda1.tgz"))
        p += "hda1.tgz still in the update directory after the move; ";
    return p;
}

// The progress file shows text followed only by blanks.
std::string ProgressProblems(const std::string &text) {
    std::string now = FileExists(kProgress) ? ReadFile(kProgress) : "";
    if (now.compare(0, text.size(), text) == 0 &&
        now.find_first_not_of(' ', text.size()) == std::string::npos)
        return "";
    return "progress file holds " + Quote(now) + ", expected " + Quote(text) + "; ";
}

// The messages of the update log, without their time stamps.
std::vector<std::string> UpdateLogMessages() {
    std::vector<std::string> out;
    for (const auto &line : ReadLines(kUpdateLog))
        out.push_back(line.substr(line.find('\t') + 1));
    return out;
}

size_t SyslogCount(const std::string &text) {
    size_t n = 0;
    for (const auto &line : SyslogLines())
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

// --- Faults from outside the updater -------------------------------------------------------

enum Mutation : unsigned {
    kNone = 0,
    kCorruptZImage = 1,   // one byte of the new kernel no longer matches its checksum
    kRemoveRdGz = 2,      // a required image is missing
    kTruncateArchive = 4, // "hda1.tgz" cut in half: xz fails part way
    kNoFlashUpdate = 8,   // the update skips the boot side
    kSpecialFactory = 16, // ".update_velsboot1" and the "grub.conf" it copies
    kFillVolume = 32,     // the volume keeps too little room for the backup of the old kernel
};

void Mutate(unsigned m) {
    if (m & kCorruptZImage) {
        std::string z = ReadFile(kUpd + "/zImage");
        z[z.size() / 2] = static_cast<char>(z[z.size() / 2] ^ 0x40);
        WriteFile(kUpd + "/zImage", z);
    }
    if (m & kRemoveRdGz)
        unlink((kUpd + "/rd.gz").c_str());
    if (m & kTruncateArchive) {
        off_t half = static_cast<off_t>(ReadFile(kUpd + "/hda1.tgz").size() / 2);
        ASSERT_EQ(truncate((kUpd + "/hda1.tgz").c_str(), half), 0);
    }
    if (m & kNoFlashUpdate)
        WriteFile(kUpd + "/noflashupdate", "");
    if (m & kSpecialFactory) {
        WriteFile(kUpd + "/.update_velsboot1", "");
        WriteFile(kUpd + "/grub.conf", "# grub configuration of the update\n");
    }
    if (m & kFillVolume) {
        struct statvfs vfs {};
        ASSERT_EQ(statvfs(kVolume, &vfs), 0);
        // Leaves about 100 KB that a file can take (the file system keeps some blocks for
        // itself, so the free count says more): the old kernel no longer fits.
        int fd = open("/volume1/filler", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        off_t room = static_cast<off_t>(vfs.f_bfree * vfs.f_frsize);
        while (room > 0 && fallocate(fd, 0, 0, room) != 0)
            room -= off_t{16} * 1024;
        ASSERT_EQ(ftruncate(fd, room - off_t{100} * 1024), 0); // room for the backup directory
        close(fd);
        fd = open("/volume1/probe", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        EXPECT_NE(fallocate(fd, 0, 0, off_t{200} * 1024), 0);
        close(fd);
        unlink("/volume1/probe");
    }
}

struct RoadCase {
    const char *name;
    std::vector<std::string> generator; // options of make_appliance.sh
    unsigned mutation;
    std::vector<std::string> args; // of the updater
    int exit;
    const char *progress;
    Boot boot;
    Factory factory;
    Payload payload;
    Backup backup;
    const char *message;  // a syslog text the run must log
    size_t verifications; // "failed to verify images" lines
};

[[maybe_unused]] void PrintTo(const RoadCase &c, std::ostream *os) {
    *os << c.name;
}

class RunFullUpdateEnding : public testing::TestWithParam<RoadCase> {};

TEST_P(RunFullUpdateEnding, EndsAsExpectedOnEveryPartition) {
    VELS_REQUIRE_SANDBOX();
    const RoadCase &c = GetParam();
    MakeAppliance(c.generator);
    Mutate(c.mutation);
    Snapshot s = TakeSnapshot();

    RunResult r = RunUpdater(c.args);

    EXPECT_EQ(r.status, c.exit) << r.err;
    EXPECT_EQ(ProgressProblems(c.progress), "");
    EXPECT_EQ(BootProblems(s, c.boot), "");
    EXPECT_EQ(FactoryProblems(s, c.factory), "");
    EXPECT_EQ(PayloadProblems(s, c.payload), "");
    EXPECT_EQ(FileExists(std::string(kVolume) + "/velsb@ckup"), c.backup != Backup::None);
    if (c.backup == Backup::OldImages) { // what a later rollback would need
        for (const auto &name : kNewImages)
            EXPECT_EQ(ReadFile(std::string(kVolume) + "/velsb@ckup/" +
                               (name == "vender" ? "vendor" : name)), // kept by key name
                      s.oldBoot.at(name));
    }
    if (c.message[0] != '\0') {
        EXPECT_TRUE(vels::test::SyslogContains(c.message)) << c.message;
    }
    EXPECT_EQ(SyslogCount("failed to verify images, retry"), c.verifications);
    if (c.exit != 0) {
        EXPECT_EQ(UpdateLogMessages().back(),
                  "Failed to accomplish the update! (errno = " + std::to_string(c.exit) + ")");
    }
    EXPECT_EQ(LeftMounted(), "");
    int lock = BootLockValue();
    EXPECT_TRUE(lock == 1 || (lock == -1 && c.boot == Boot::Untouched)) << lock;
}

const std::vector<std::string> kSmallVolume = {"--volume-mb", "40", "--extract-kb", "30000"};

// Columns: name, generator options, mutation, updater options, exit status, progress, boot
// partition, factory partition, payload, backup directory, a message the run logs,
// verifications.
// clang-format off
INSTANTIATE_TEST_SUITE_P(road, RunFullUpdateEnding, testing::Values(
    RoadCase{"CorruptImage", {}, kCorruptZImage, {}, 21, "P:-21:",
             Boot::Old, Factory::Untouched, Payload::None, Backup::None,
             "failed to verify images, retry 4", 5},
    RoadCase{"MissingRequiredImage", {}, kRemoveRdGz, {}, 19, "P:-19:",
             Boot::Old, Factory::Untouched, Payload::None, Backup::None,
             "Lake of rd.gz for upgrade", 0},
    RoadCase{"BootPartitionTooSmall", {"--boot2-mb", "2", "--update-zimage-kb", "3000"}, kNone,
             {}, 16, "P:-16:",
             Boot::Old, Factory::Untouched, Payload::None, Backup::OldImages,
             "failed to install images", 0},
    RoadCase{"VolumeTooSmallForTheBackup", {}, kFillVolume, {}, 15, "P:-15:",
             Boot::Old, Factory::Untouched, Payload::None, Backup::Left,
             "failed to backup images", 0},
    RoadCase{"VolumeTooSmallToDecompress", kSmallVolume, kNone, {}, 0, "R:0:",
             Boot::New, Factory::New, Payload::TarGz, Backup::None,
             "Move hda1.tgz to VelsUpgrade.tar.gz", 0},
    RoadCase{"DecompressFlagOnSmallVolume", kSmallVolume, kNone, {"-x"}, 0, "R:0:",
             Boot::New, Factory::New, Payload::Tar, Backup::None,
             "Decompress hda1.tgz to VelsUpgrade.tar", 0},
    RoadCase{"FailingXz", {}, kTruncateArchive, {}, 26, "C:-26:",
             Boot::Old, Factory::New, Payload::None, Backup::None,
             "Fail to move/extract hda1 and packages!!", 0},
    RoadCase{"NoFlashUpdateFailedExtraction", {}, kTruncateArchive | kNoFlashUpdate, {}, 26,
             "C:-26:",
             Boot::Untouched, Factory::Untouched, Payload::None, Backup::None,
             "==== Skip flash update ====", 0},
    RoadCase{"GroupUpdate", {}, kNone, {"-g"}, 0, "R:0:",
             Boot::New, Factory::New, Payload::None, Backup::None,
             "==== Finish flash update ====", 0},
    RoadCase{"GroupUpdateOfTheFactoryPartition", {}, kSpecialFactory, {"-g"}, 0, "R:0:",
             Boot::New, Factory::Special, Payload::None, Backup::None,
             "", 0},
    RoadCase{"SmallUpdate", {}, kNone, {"-r", "/volume1"}, 0, "R:0:",
             Boot::NewOldChecksum, Factory::New, Payload::None, Backup::None,
             "==== Finish flash update ====", 0},
    RoadCase{"SmallUpdateForAnotherUnit", {"--update-unique", "vels_x86_other"}, kNone,
             {"-r", "/volume1"}, 12, "A:-12:",
             Boot::Untouched, Factory::Untouched, Payload::None, Backup::None,
             "fail to analyze smallupdate Unique", 0}),
    [](const testing::TestParamInfo<RoadCase> &tp) { return std::string(tp.param.name); });
// clang-format on

TEST(RunFullUpdate, SuccessfulUpdateLeavesEveryPartitionUpdated) {
    VELS_REQUIRE_SANDBOX();
    MakeAppliance();
    Snapshot s = TakeSnapshot();

    RunResult r = RunUpdater();

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ProgressProblems("R:0:"), "");
    EXPECT_EQ(UpdateLogMessages(),
              (std::vector<std::string>{"Start of the update...",
                                        "Upgrade from version 7.1.42661 to version 7.2.42962",
                                        kCongratulations}));
    EXPECT_EQ(BootProblems(s, Boot::New), "");
    EXPECT_EQ(FactoryProblems(s, Factory::New), "");
    EXPECT_EQ(PayloadProblems(s, Payload::Tar), "");
    EXPECT_FALSE(FileExists(std::string(kVolume) + "/velsb@ckup"));
    EXPECT_EQ(LeftMounted(), "");
    EXPECT_EQ(BootLockValue(), 1);
    EXPECT_EQ(ReadFile("/proc/sys/kernel/vels_install_flag"), "0"); // the last write released
    for (const char *work : {"/tmp/checksum.vels.tmp", "/tmp/checksum.vels.recover"})
        EXPECT_FALSE(FileExists(work)) << work << " left behind";

    // The recovery copy for system migration, on the installed system.
    Inspect root("/dev/md0", "ext4");
    std::string patch = root / ".vels/patch";
    for (const char *name : {"zImage", "rd.gz", "vender", "grub_cksum.vels", "VelsBootLoader.conf"})
        EXPECT_TRUE(FileExists(patch + "/" + name) &&
                    ReadFile(patch + "/" + name) == s.update.at(name))
            << name;
    EXPECT_EQ(VELSBootVerifyPatch(patch.c_str()), 0);
    EXPECT_TRUE(vels::test::SyslogContains(
        "successfully backup image for System Migration in path (/tmpRoot/.vels/patch)."));
    EXPECT_EQ(RunUpdater({"-a", root.dir()}).status, 0); // the recover-patch check agrees
}

// What an update wrote that group or other may write: every entry below path (path itself
// included), not following links.
std::string WritableByOthers(const std::string &path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return "";
    std::string p;
    if (!S_ISLNK(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        p += path + " is writable by others; ";
    if (!S_ISDIR(st.st_mode))
        return p;
    for (const auto &name : vels::test::ListDir(path))
        p += WritableByOthers(path + "/" + name);
    return p;
}

// A system partition without "/.vels" yet, so the update makes it and its recovery copy.
void RemoveVelsDirOfTheSystem() {
    const std::string dir = std::string(kInspect) + "/md0-rw";
    MkdirP(dir);
    ASSERT_EQ(mount("/dev/md0", dir.c_str(), "ext4", 0, nullptr), 0) << strerror(errno);
    RunResult r = RunProgram({"rm", "-rf", dir + "/.vels"});
    umount2(dir.c_str(), 0);
    ASSERT_EQ(r.status, 0) << r.err;
}

struct StartCase {
    const char *name;
    vels::test::Start start;
};

[[maybe_unused]] void PrintTo(const StartCase &c, std::ostream *os) {
    *os << c.name;
}

class RunFullUpdateFrom : public testing::TestWithParam<StartCase> {};

// However the updater is started, the update is the one of a plain start, and nothing it wrote
// can be replaced by another user before the next boot installs it.
TEST_P(RunFullUpdateFrom, StartsFromAnyParent) {
    VELS_REQUIRE_SANDBOX();
    MakeAppliance();
    RemoveVelsDirOfTheSystem();
    Snapshot s = TakeSnapshot();

    RunResult r = vels::test::RunUpdaterFrom(GetParam().start);

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ProgressProblems("R:0:"), "");
    EXPECT_EQ(UpdateLogMessages().back(), kCongratulations);
    EXPECT_EQ(BootProblems(s, Boot::New), "");
    EXPECT_EQ(FactoryProblems(s, Factory::New), "");
    EXPECT_EQ(PayloadProblems(s, Payload::Tar), "");
    EXPECT_FALSE(FileExists(std::string(kVolume) + "/velsb@ckup"));
    EXPECT_EQ(LeftMounted(), "");
    std::string others;
    for (const char *name :
         {"VelsUpgrade.tar", "VelsUpgrade.tar.gz", "checksum.vels", "VelsUpgradePackages"})
        others += WritableByOthers(std::string(kVolume) + "/" + name);
    others += WritableByOthers(kUpdateLog);
    {
        Inspect root("/dev/md0", "ext4");
        others += WritableByOthers(root / ".vels");
    }
    EXPECT_EQ(others, "");
}

// Columns: name, what the parent leaves (SIGCHLD ignored, 0-2 closed, umask, empty environment,
// SIGPIPE ignored, every signal blocked).
// clang-format off
INSTANTIATE_TEST_SUITE_P(road, RunFullUpdateFrom, testing::Values(
    StartCase{"SigchldIgnored", {true, false, -1, false, false, false}},
    StartCase{"StandardDescriptorsClosed", {false, true, -1, false, false, false}},
    StartCase{"Umask000", {false, false, 0, false, false, false}},
    StartCase{"EmptyEnvironmentSigpipeIgnoredAllBlocked", {false, false, -1, true, true, true}}),
    [](const testing::TestParamInfo<StartCase> &tp) { return std::string(tp.param.name); });
// clang-format on

// The dump of an old system's database fails in the appliance (it has no database service):
// the error triple logged with it is the failure's own, not a record an earlier call left.
TEST(RunFullUpdate, FailedDatabaseDumpLogsItsOwnErrorRecord) {
    VELS_REQUIRE_SANDBOX();
    MakeAppliance({"--running-build", "5873"});

    RunResult r = RunUpdater({"-r", "/volume1"}); // skips the version check that refuses 5873

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(SyslogCount("failed to dump database[0x2A00 updater_road.cpp:"), 1u);
    EXPECT_EQ(SyslogCount("Failed to dump pgsql database."), 1u);
}

// A local user plants links at the mount points before the update (in the sticky /tmp anyone
// may create "/tmp/bootmnt"): the update must land on the boot partition, never in the
// directory the link names, and write, remove or verify nothing there.
TEST(RunFullUpdate, PlantedLinksAtTheMountPointsAreNeverFollowed) {
    VELS_REQUIRE_SANDBOX();
    MakeAppliance();
    Snapshot s = TakeSnapshot();
    const std::string elsewhere = "/tmp/elsewhere";
    MkdirP(elsewhere);
    ASSERT_EQ(chown(elsewhere.c_str(), 1000, 1000), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), kBootMnt), 0);
    ASSERT_EQ(lchown(kBootMnt, 1000, 1000), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), "/tmpRoot"), 0);

    RunResult r = RunUpdater();

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ProgressProblems("R:0:"), "");
    EXPECT_EQ(BootProblems(s, Boot::New), "");
    EXPECT_EQ(Join(Names(ReadDirFiles(elsewhere))), "");
    for (const char *point : {kBootMnt, "/tmpRoot"}) {
        struct stat st {};
        ASSERT_EQ(lstat(point, &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == 0) << point;
    }
    EXPECT_EQ(LeftMounted(), "");
}

// Another program holds the boot partition at the mount point, and the boot lock cannot be
// taken (the install reference count is gone): nothing says that mount is stale, so the
// updater's mount fails as busy and the other program's mount is never taken down.
TEST(RunFullUpdate, BootMountWithoutTheLockLeavesAForeignMountAlone) {
    VELS_REQUIRE_SANDBOX();
    MakeAppliance();
    ASSERT_EQ(unlink("/proc/sys/kernel/vels_install_flag"), 0);
    MkdirP(kBootMnt);
    ASSERT_EQ(mount("/dev/velsboot2", kBootMnt, "ext2", 0, nullptr), 0) << strerror(errno);

    RunResult r = RunUpdater();
    const bool foreignKept = MountedAt(kBootMnt);
    umount2(kBootMnt, MNT_DETACH);

    EXPECT_TRUE(foreignKept);
    EXPECT_EQ(r.status, 21) << r.err;
    EXPECT_EQ(ProgressProblems("A:-21:"), "");
    EXPECT_TRUE(vels::test::SyslogContains("Failed to mount boot partition"));
    EXPECT_EQ(SyslogCount("stale mount at"), 0u);
    EXPECT_EQ(BootLockValue(), 1);
}

struct DiskCheckCase {
    const char *name;
    std::vector<std::string> generator; // options of make_appliance.sh
    const char *dir;                    // the argument of -d
    enum Disk { System, NoVersion, NoDevice } disk;
    int exit;
    bool upgradeLine; // the comparison allowed the update and said so in the update log
};

[[maybe_unused]] void PrintTo(const DiskCheckCase &c, std::ostream *os) {
    *os << c.name;
}

class RunDiskVersionCheck : public testing::TestWithParam<DiskCheckCase> {};

// -d in network-install mode: the update against the system on the disk, which is mounted at
// "/tmpRoot" for the check only.
TEST_P(RunDiskVersionCheck, ComparesWithTheSystemOnTheDisk) {
    VELS_REQUIRE_SANDBOX();
    const DiskCheckCase &c = GetParam();
    MakeAppliance(c.generator);
    ASSERT_EQ(rmdir("/initrd"), 0);
    if (c.disk == DiskCheckCase::NoVersion) {
        MkdirP(kInspect);
        ASSERT_EQ(mount("/dev/md0", kInspect, "ext4", 0, nullptr), 0) << strerror(errno);
        unlink((std::string(kInspect) + "/etc.defaults/VERSION").c_str());
        umount2(kInspect, 0);
    } else if (c.disk == DiskCheckCase::NoDevice) {
        ASSERT_EQ(unlink("/dev/md0"), 0);
    }

    RunResult r = RunUpdater({"-d", c.dir});

    EXPECT_EQ(r.status, c.exit) << r.err;
    auto log = UpdateLogMessages();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "Upgrade from version 7.1.42661 to version 7.2." +
                             std::string(c.generator.empty() ? "42962" : c.generator[1])),
              c.upgradeLine ? 1 : 0);
    if (c.disk == DiskCheckCase::NoDevice) {
        EXPECT_TRUE(vels::test::SyslogContains("fail to mount root partition at /tmpRoot"));
    }
    EXPECT_EQ(LeftMounted(), "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(road, RunDiskVersionCheck, testing::Values(
    DiskCheckCase{"UpdateIsNewer", {}, "/volume1/upd@te", DiskCheckCase::System, 0, true},
    // A disk check allows the same build again.
    DiskCheckCase{"SameBuild", {"--update-build", "42661"}, "/volume1/upd@te",
                  DiskCheckCase::System, 0, true},
    DiskCheckCase{"DiskIsNewer", {"--update-build", "42000"}, "/volume1/upd@te",
                  DiskCheckCase::System, 10, false},
    DiskCheckCase{"NoSystemOnTheDisk", {}, "/volume1/upd@te", DiskCheckCase::NoVersion, 0, false},
    DiskCheckCase{"NoUpdateVersion", {}, "/volume1", DiskCheckCase::System, 7, false},
    DiskCheckCase{"NoSystemPartition", {}, "/volume1/upd@te", DiskCheckCase::NoDevice, 5, false}),
    [](const testing::TestParamInfo<DiskCheckCase> &tp) { return std::string(tp.param.name); });
// clang-format on

struct OwnToolsCase {
    const char *name;
    std::vector<std::string> args; // of the updater
    const char *bootLoaderArgs;    // how "uboot_do_upd.sh" was called
    const char *firmwareArgs;      // how "velsfwupgrade" was called (nullptr: not at all)
    int firmwareExit;              // its exit status: a failure is logged, the run goes on
};

[[maybe_unused]] void PrintTo(const OwnToolsCase &c, std::ostream *os) {
    *os << c.name;
}

class RunFullUpdateOwnTools : public testing::TestWithParam<OwnToolsCase> {};

// The update's own boot-loader script and firmware tool, with the arguments of the road; the
// firmware tool finds the installed system mounted at "/tmpRoot".
TEST_P(RunFullUpdateOwnTools, RunWithTheRoadsArguments) {
    VELS_REQUIRE_SANDBOX();
    const OwnToolsCase &c = GetParam();
    MakeAppliance();
    const std::string record = "printf '[%s]' \"$@\" >";
    WriteFile(kUpd + "/uboot_do_upd.sh", record + "/tmp/uboot.args\n");
    WriteFile(kUpd + "/velsfwupgrade",
              "#!/bin/sh\n" + record +
                  "/tmp/fw.args\n"
                  "[ -e /tmpRoot/etc.defaults/VERSION ] && echo ' mounted' >>/tmp/fw.args\n"
                  "exit " +
                  std::to_string(c.firmwareExit) + "\n",
              0755);

    RunResult r = RunUpdater(c.args);

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ProgressProblems("R:0:"), "");
    EXPECT_EQ(FileExists("/tmp/uboot.args") ? ReadFile("/tmp/uboot.args") : "(not run)",
              c.bootLoaderArgs);
    EXPECT_EQ(FileExists("/tmp/fw.args") ? ReadFile("/tmp/fw.args") : "(not run)",
              c.firmwareArgs != nullptr ? c.firmwareArgs : "(not run)");
    // Run as an argument vector, reported with the shell line of the shell helper.
    const std::string shown =
        kUpd + "/velsfwupgrade --download-fw-with-timeout " + kUpd + " /tmpRoot";
    const bool failed = c.firmwareArgs != nullptr && c.firmwareExit != 0;
    EXPECT_EQ(vels::test::SyslogContainsInOrder(
                  {"UPDTExecute(", "): failed to execute cmd=[" + shown +
                                       "], ret = " + std::to_string(c.firmwareExit)}),
              failed);
    EXPECT_EQ(vels::test::SyslogContains(shown + " fail."), failed);
    EXPECT_EQ(vels::test::SyslogContains("Failed to download firmwares"), failed);
    EXPECT_EQ(LeftMounted(), "");
}

INSTANTIATE_TEST_SUITE_P(
    road, RunFullUpdateOwnTools,
    testing::Values(OwnToolsCase{"FullUpdate",
                                 {},
                                 "[]",
                                 "[--download-fw-with-timeout][/volume1/upd@te][/tmpRoot] "
                                 "mounted\n",
                                 0},
                    OwnToolsCase{"FailingFirmwareTool",
                                 {},
                                 "[]",
                                 "[--download-fw-with-timeout][/volume1/upd@te][/tmpRoot] "
                                 "mounted\n",
                                 3},
                    // A group update ends after the boot side: no firmware download.
                    OwnToolsCase{"GroupUpdate", {"-g"}, "[-g]", nullptr, 0}),
    [](const testing::TestParamInfo<OwnToolsCase> &tp) { return std::string(tp.param.name); });

// --- Killed at a stage, then run again ------------------------------------------------------
//
// The updater is run under ptrace and stopped at the kill point: right after the write that
// first puts a stage into the progress file, right after one of its tools ended (its wait
// returned) with the disks in a chosen state, or as it enters the pause before the verification;
// then it and every helper it is running get SIGKILL at once, as in a crash. The Parts move
// payload files out of the update directory and say nothing of the directory being unpacked
// again, so the re-run uses the update directory as the killed run left it (no fresh copies).
// Either nothing is cleaned up in between (what the kernel does not undo, mounts, stays), or the
// unit restarts: mounts gone, /tmp empty, the boot lock's semaphore removed.

enum class When {
    Progress,       // the stage in the progress file
    Decompressing,  // xz runs and the target has begun to grow
    MovedNoSum,     // move mode: the archive is on the volume, its checksum line not yet
    BackupPartial,  // a tool ended: the backup holds the old kernel, not yet the ramdisk
    InstallPartial, // a tool ended: the new kernel is on the boot partition, the ramdisk old
    Pause,          // the pause between installing and verifying begins
    Replacing,      // the new ramdisk is whole beside the old one, about to be renamed over it
    TmpRootMounted, // a tool ended: the installed system is mounted at "/tmpRoot"
};

struct KillPoint {
    const char *name;
    When when;
    const char *progress;  // the kill follows the first progress write starting with this...
    const char *afterFile; // ...that comes after a write to this file (or nullptr)
    bool moveMode;         // a volume too small to decompress on
    const char *state;     // the disks and mounts as the kill leaves them (KillState)
};

[[maybe_unused]] void PrintTo(const KillPoint &k, std::ostream *os) {
    *os << k.name;
}

enum class Then { ReRun, Restart };

[[maybe_unused]] void PrintTo(Then t, std::ostream *os) {
    *os << (t == Then::Restart ? "restart, then run again" : "run again");
}

// SIGKILL to the updater and all its descendants, then reaps everything (the test is the
// subreaper of the orphans).
void KillTree(pid_t root) {
    std::set<pid_t> tree = {root};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto &p : ProcessTable())
            if (tree.count(p.ppid) != 0 && tree.insert(p.pid).second)
                grew = true;
    }
    for (pid_t p : tree)
        kill(p, SIGKILL);
    for (;;) {
        for (const auto &p : ProcessTable())
            if (p.ppid == getpid())
                kill(p.pid, SIGKILL);
        int status = 0;
        if (waitpid(-1, &status, __WALL) < 0 && errno == ECHILD)
            break;
    }
}

off_t SizeOf(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The states polled while the updater runs, and those looked at once one of its tools ended.
bool Reached(When when, const Snapshot &s) {
    struct stat st {};
    const std::string backup = std::string(kVolume) + "/velsb@ckup/";
    const std::string boot = std::string(kBootMnt) + "/";
    switch (when) {
    case When::Decompressing:
        if (stat("/volume1/VelsUpgrade.tar", &st) != 0 || st.st_size == 0)
            return false;
        for (const auto &p : ProcessTable())
            if (p.comm == "xz")
                return true;
        return false;
    case When::MovedNoSum:
        return stat("/volume1/VelsUpgrade.tar.gz", &st) == 0 &&
               stat("/volume1/checksum.vels", &st) != 0;
    case When::BackupPartial:
        return FileExists(backup + "zImage") && !FileExists(backup + "rd.gz");
    case When::InstallPartial:
        return MountedAt(kBootMnt) &&
               SizeOf(boot + "zImage") == static_cast<off_t>(s.update.at("zImage").size()) &&
               SizeOf(boot + "rd.gz") == static_cast<off_t>(s.oldBoot.at("rd.gz").size());
    case When::TmpRootMounted:
        return MountedAt("/tmpRoot");
    case When::Progress:
    case When::Pause:
    case When::Replacing:
        break;
    }
    return false;
}

bool Polled(When when) {
    return when == When::Decompressing || when == When::MovedNoSum;
}

bool AfterATool(When when) {
    return when == When::BackupPartial || when == When::InstallPartial ||
           when == When::TmpRootMounted;
}

std::string FdPath(pid_t pid, unsigned long long fd) {
    char buf[4096];
    std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    ssize_t n = readlink(link.c_str(), buf, sizeof(buf) - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

std::string Peek(pid_t pid, unsigned long long addr, size_t len) {
    std::string out(std::min<size_t>(len, 64), '\0');
    iovec local{out.data(), out.size()};
    iovec remote{reinterpret_cast<void *>(addr), out.size()};
    ssize_t n = process_vm_readv(pid, &local, 1, &remote, 1, 0);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

std::string PeekString(pid_t pid, unsigned long long addr) {
    std::string out;
    while (out.size() < 4096) {
        char buf[128];
        iovec local{buf, sizeof buf};
        iovec remote{reinterpret_cast<void *>(addr + out.size()), sizeof buf};
        ssize_t n = process_vm_readv(pid, &local, 1, &remote, 1, 0);
        if (n <= 0)
            break;
        const char *end = static_cast<const char *>(memchr(buf, '\0', static_cast<size_t>(n)));
        out.append(buf, end != nullptr ? static_cast<size_t>(end - buf) : static_cast<size_t>(n));
        if (end != nullptr)
            break;
    }
    return out;
}

#if defined(__x86_64__)
// The updater started under the tracer, its output on /dev/null, stopped at its first system
// call; -1 when it did not start so.
pid_t StartTracedUpdater() {
    std::string program = kUpd + "/updater";
    // The leak check of a sanitized build refuses to run under a tracer and fails the exit: the
    // traced updater goes without it.
    const char *given = getenv("ASAN_OPTIONS");
    std::string asan = given != nullptr && *given != '\0' ? std::string(given) + ":" : "";
    asan += "detect_leaks=0";
    pid_t pid = fork();
    if (pid == 0) {
        setenv("ASAN_OPTIONS", asan.c_str(), 1);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
        return -1;
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    return pid;
}
#endif

// Runs the updater until the kill point and kills it there; false when it ended first.
bool RunAndKill(const KillPoint &k, const Snapshot &s) {
#if defined(__x86_64__)
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t pid = StartTracedUpdater();
    if (pid < 0)
        return false;
    int status = 0;
    bool inSyscall = false, afterSeen = k.afterFile == nullptr, bootSideDone = false;
    bool installed = false; // progress P:60: written: the next sleep is the pause
    for (;;) {
        pid_t w = waitpid(pid, &status, WNOHANG | __WALL);
        if (w == 0) {
            if (Polled(k.when) && bootSideDone && Reached(k.when, s)) {
                KillTree(pid);
                return true;
            }
            usleep(200);
            continue;
        }
        if (w < 0 || WIFEXITED(status) || WIFSIGNALED(status))
            return false;
        int sig = WSTOPSIG(status);
        if (sig != (SIGTRAP | 0x80)) { // a signal for the updater: deliver it
            ptrace(PTRACE_SYSCALL, pid, nullptr, sig == SIGTRAP ? 0 : sig);
            continue;
        }
        inSyscall = !inSyscall;
        if (Polled(k.when) && bootSideDone && Reached(k.when, s)) {
            KillTree(pid);
            return true;
        }
        user_regs_struct regs{};
        ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
        const auto call = static_cast<long long>(regs.orig_rax);
        if (inSyscall && k.when == When::Pause && installed &&
            (call == SYS_clock_nanosleep || call == SYS_nanosleep)) {
            KillTree(pid);
            return true;
        }
        if (inSyscall && k.when == When::Replacing &&
            (call == SYS_rename || call == SYS_renameat || call == SYS_renameat2) &&
            PeekString(pid, call == SYS_rename ? regs.rsi : regs.r10) ==
                std::string(kBootMnt) + "/rd.gz") {
            KillTree(pid);
            return true;
        }
        if (!inSyscall && call == SYS_wait4 && AfterATool(k.when) && Reached(k.when, s)) {
            KillTree(pid);
            return true;
        }
        if (!inSyscall && call == SYS_write && static_cast<long long>(regs.rax) > 0) {
            std::string file = FdPath(pid, regs.rdi);
            if (file == kProgress) {
                std::string text = Peek(pid, regs.rsi, regs.rax);
                bootSideDone = bootSideDone || text.rfind("C:0:", 0) == 0;
                installed = installed || text.rfind("P:60:", 0) == 0;
                if (k.when == When::Progress && afterSeen && text.rfind(k.progress, 0) == 0) {
                    KillTree(pid);
                    return true;
                }
            } else if (k.afterFile != nullptr && file == k.afterFile) {
                afterSeen = true;
            }
        }
        ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    }
#else
    (void)k;
    (void)s;
    return false;
#endif
}

// What a re-run must leave: exit 0, nothing mounted, the lock free, no backup directory, no work
// lists in /tmp, the new images verifying on the boot partition, the payload and its checksum
// line on the volume.
std::string ReRunProblems(const RunResult &r, const Snapshot &s, Payload payload) {
    std::string p;
    if (r.status != 0)
        p += "re-run exit status " + std::to_string(r.status) + "; ";
    if (FileExists(std::string(kVolume) + "/velsb@ckup"))
        p += "velsb@ckup left on the volume; ";
    if (!LeftMounted().empty())
        p += "left mounted: " + LeftMounted();
    if (BootLockValue() != 1)
        p += "boot lock at " + std::to_string(BootLockValue()) + "; ";
    for (const char *work : {"/tmp/checksum.vels.tmp", "/tmp/checksum.vels.recover"})
        if (FileExists(work))
            p += std::string(work) + " left behind; ";
    {
        Inspect boot("/dev/velsboot2", "ext2");
        for (const auto &name : TempNames(boot.dir()))
            p += name + " left on the boot partition; ";
    }
    return p + BootProblems(s, Boot::New) + PayloadProblems(s, payload);
}

// The disks and mounts as a kill left them, in one line: the boot partition's images and list
// (old, new or mixed), the backup on the volume (none, the old images, or part of them), what is
// mounted at the updater's mount points, and the payload files on the volume.
std::string KillState(const Snapshot &s) {
    std::string d;
    {
        Inspect boot("/dev/velsboot2", "ext2");
        auto now = ReadDirFiles(boot.dir());
        bool allNew = true, allOld = true;
        for (const auto &name : kNewImages) {
            allNew = allNew && now[name] == s.update.at(name);
            allOld = allOld && now[name] == s.oldBoot.at(name);
        }
        d += allNew ? "boot:new" : allOld ? "boot:old" : "boot:mixed";
        d += now["checksum.vels"] == NewBootChecksum(s)              ? " list:new"
             : now["checksum.vels"] == s.oldBoot.at("checksum.vels") ? " list:old"
                                                                     : " list:other";
        for (const auto &name : TempNames(boot.dir()))
            d += " left:" + name;
    }
    const std::string backup = std::string(kVolume) + "/velsb@ckup";
    if (!FileExists(backup)) {
        d += " backup:-";
    } else {
        const std::string list = backup + "/checksum.vels";
        bool whole = FileExists(list) && ReadFile(list) == s.oldBoot.at("checksum.vels");
        for (const auto &name : kNewImages) {
            const std::string copy = backup + "/" + (name == "vender" ? "vendor" : name);
            whole = whole && FileExists(copy) && ReadFile(copy) == s.oldBoot.at(name);
        }
        d += whole ? " backup:old" : " backup:partial";
    }
    std::string mounts;
    for (const char *point : {kBootMnt, "/tmpRoot"})
        if (MountedAt(point))
            mounts += std::string(mounts.empty() ? "" : ",") + point;
    d += " mounts:" + (mounts.empty() ? "-" : mounts);
    std::string volume;
    for (const char *name :
         {"VelsUpgrade.tar", "VelsUpgrade.tar.gz", "checksum.vels", "VelsUpgradePackages"})
        if (FileExists(std::string(kVolume) + "/" + name))
            volume += std::string(volume.empty() ? "" : ",") + name;
    return d + " volume:" + (volume.empty() ? "-" : volume);
}

// A restart: every mount of the updater's gone, /tmp empty (but for the generated disks of the
// test), the boot lock's semaphore removed and the install reference count back at 0.
void Restart() {
    for (const char *point : {kBootMnt, "/tmpRoot", kInspect})
        while (MountedAt(point) && umount2(point, MNT_DETACH) == 0) {
        }
    RunProgram({"find", "/tmp", "-mindepth", "1", "-maxdepth", "1", "!", "-name", "appliance",
                "-exec", "rm", "-rf", "{}", "+"});
    int id = semget(kBootLockKey, 1, 0);
    if (id >= 0)
        semctl(id, 0, IPC_RMID);
    WriteFile("/proc/sys/kernel/vels_install_flag", "0");
}

// For the killed run only: an xz that writes the first half of the tar, then holds until the
// updater writes its next progress line (tests/standins/xz "halves"). The kill comes at that
// write, so the decompression is caught half-way however fast or loaded the machine is.
class XzHeldHalfWay {
  public:
    XzHeldHalfWay() {
        if (rename("/usr/bin/xz", "/usr/bin/xz.real") != 0)
            throw std::runtime_error(std::string("move xz aside: ") + strerror(errno));
        vels::test::InstallStandin("xz", "/usr/bin/xz");
        WriteFile("/tmp/standin-xz.mode", "halves");
        WriteFile("/tmp/standin-xz.half",
                  std::to_string(ReadFile(std::string(kWork) + "/hda1.tar").size() / 2));
    }
    XzHeldHalfWay(const XzHeldHalfWay &) = delete;
    XzHeldHalfWay &operator=(const XzHeldHalfWay &) = delete;
    ~XzHeldHalfWay() {
        unlink("/tmp/standin-xz.mode");
        EXPECT_EQ(rename("/usr/bin/xz.real", "/usr/bin/xz"), 0)
            << "put xz back: " << strerror(errno);
    }
};

// Generates the appliance, runs the updater to the kill point and kills it there; false (with
// the failure recorded) when it ended first.
bool KillAt(const KillPoint &k, Snapshot *s) {
    // A payload large enough that the decompression takes a moment.
    std::vector<std::string> generator = {"--payload-mb", "16", "--xz-args", "-T1 -1"};
    if (k.moveMode)
        generator.insert(generator.end(), kSmallVolume.begin(), kSmallVolume.end());
    MakeAppliance(generator);
    *s = TakeSnapshot();
    bool stopped = false;
    {
        std::optional<XzHeldHalfWay> held;
        if (k.when == When::Decompressing)
            held.emplace();
        stopped = RunAndKill(k, *s);
    }
    EXPECT_TRUE(stopped) << "the updater ended before " << k.name;
    return stopped;
}

class RunFullUpdateKilled : public testing::TestWithParam<std::tuple<KillPoint, Then>> {};

TEST_P(RunFullUpdateKilled, ReRunCompletesTheUpdate) {
    VELS_REQUIRE_SANDBOX();
#if !defined(__x86_64__)
    GTEST_SKIP() << "the kill points are found by tracing x86-64 system calls";
#endif
    const auto &[k, then] = GetParam();
    Snapshot s;
    if (!KillAt(k, &s))
        return;
    EXPECT_EQ(KillState(s), k.state);
    if (then == Then::Restart)
        Restart();

    RunResult again = RunUpdater();

    EXPECT_EQ(ReRunProblems(again, s, k.moveMode ? Payload::TarGz : Payload::Tar), "") << again.err;
    // A mount that a killed holder of the boot lock left behind is taken down, and said so.
    EXPECT_EQ(SyslogCount("stale mount at /tmp/bootmnt") != 0,
              then == Then::ReRun && std::string(k.state).find(kBootMnt) != std::string::npos);
}

// clang-format off
const KillPoint kKillPoints[] = {
    {"A10", When::Progress, "A:10:", nullptr, false, "boot:old list:old backup:- mounts:- volume:-"},
    {"P10", When::Progress, "P:10:", nullptr, false, "boot:old list:old backup:- mounts:/tmp/bootmnt volume:-"},
    {"P30", When::Progress, "P:30:", nullptr, false, "boot:old list:old backup:- mounts:/tmp/bootmnt volume:-"},
    {"DuringTheBackup", When::BackupPartial, "", nullptr, false, "boot:old list:old backup:partial mounts:/tmp/bootmnt volume:-"},
    {"P40", When::Progress, "P:40:", nullptr, false, "boot:old list:old backup:old mounts:/tmp/bootmnt volume:-"},
    {"DuringTheInstall", When::InstallPartial, "", nullptr, false, "boot:mixed list:old backup:old mounts:/tmp/bootmnt volume:-"},
    {"ReplacingAnImage", When::Replacing, "", nullptr, false, "boot:mixed list:old left:.updt-new.rd.gz backup:old mounts:/tmp/bootmnt volume:-"},
    {"P60", When::Progress, "P:60:", nullptr, false, "boot:new list:new backup:old mounts:/tmp/bootmnt volume:-"},
    {"DuringThePause", When::Pause, "", nullptr, false, "boot:new list:new backup:old mounts:- volume:-"},
    {"P80", When::Progress, "P:80:", nullptr, false, "boot:new list:new backup:old mounts:- volume:-"},
    {"C0", When::Progress, "C:0:", nullptr, false, "boot:new list:new backup:old mounts:- volume:-"},
    {"WhileTmpRootIsMounted", When::TmpRootMounted, "", nullptr, false, "boot:new list:new backup:old mounts:/tmpRoot volume:-"},
    {"Decompressing", When::Decompressing, "", nullptr, false, "boot:new list:new backup:old mounts:- volume:VelsUpgrade.tar"},
    {"C70", When::Progress, "C:70:", "/volume1/checksum.vels", false, "boot:new list:new backup:old mounts:- volume:VelsUpgrade.tar,checksum.vels"},
    {"C100", When::Progress, "C:100:", nullptr, false, "boot:new list:new backup:old mounts:- volume:VelsUpgrade.tar,checksum.vels,VelsUpgradePackages"},
    {"MovedBeforeChecksum", When::MovedNoSum, "", nullptr, true, "boot:new list:new backup:old mounts:- volume:VelsUpgrade.tar.gz"},
};
INSTANTIATE_TEST_SUITE_P(road, RunFullUpdateKilled,
    testing::Combine(testing::ValuesIn(kKillPoints), testing::Values(Then::ReRun, Then::Restart)),
    [](const testing::TestParamInfo<std::tuple<KillPoint, Then>> &tp) {
        return std::string(std::get<0>(tp.param).name) +
               (std::get<1>(tp.param) == Then::Restart ? "ThenRestart" : "");
    });
// clang-format on

// --- What reaches the disk before what -----------------------------------------------------
//
// The updater is traced (itself, not its tools) and every flush it asks for is recorded with
// what it names (fsync, fdatasync, syncfs), as are its renames and its reports (progress file,
// update log). The order shows what a power cut at any moment can leave: whatever was flushed
// before a step is there after it.

// One whole update under the tracer: its events in order ("fsync PATH", "syncfs PATH",
// "rename OLD NEW", "progress TEXT", "log TEXT") and its exit status.
std::vector<std::string> TraceUpdate(int *exitStatus) {
    std::vector<std::string> events;
    *exitStatus = -1;
#if defined(__x86_64__)
    const pid_t pid = StartTracedUpdater();
    if (pid < 0)
        return events;
    int status = 0;
    bool inSyscall = false;
    while (waitpid(pid, &status, __WALL) == pid) {
        if (WIFEXITED(status)) {
            *exitStatus = WEXITSTATUS(status);
            break;
        }
        if (WIFSIGNALED(status))
            break;
        int sig = WSTOPSIG(status);
        if (sig != (SIGTRAP | 0x80)) {
            ptrace(PTRACE_SYSCALL, pid, nullptr, sig == SIGTRAP ? 0 : sig);
            continue;
        }
        inSyscall = !inSyscall;
        user_regs_struct regs{};
        ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
        const auto call = static_cast<long long>(regs.orig_rax);
        if (inSyscall && (call == SYS_fsync || call == SYS_fdatasync)) {
            events.push_back("fsync " + FdPath(pid, regs.rdi));
        } else if (inSyscall && call == SYS_syncfs) {
            events.push_back("syncfs " + FdPath(pid, regs.rdi));
        } else if (inSyscall && call == SYS_rename) {
            events.push_back("rename " + PeekString(pid, regs.rdi) + " " +
                             PeekString(pid, regs.rsi));
        } else if (inSyscall && (call == SYS_renameat || call == SYS_renameat2)) {
            events.push_back("rename " + PeekString(pid, regs.rsi) + " " +
                             PeekString(pid, regs.r10));
        } else if (!inSyscall && call == SYS_write && static_cast<long long>(regs.rax) > 0) {
            std::string file = FdPath(pid, regs.rdi);
            if (file == kProgress)
                events.push_back("progress " + Peek(pid, regs.rsi, regs.rax));
            else if (file == kUpdateLog)
                events.push_back("log " + Peek(pid, regs.rsi, regs.rax));
        }
        ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    }
#endif
    return events;
}

// The index of the first event starting with one of the prefixes, or the end.
size_t FirstOf(const std::vector<std::string> &events, const std::vector<std::string> &prefixes) {
    for (size_t i = 0; i < events.size(); ++i)
        for (const auto &p : prefixes)
            if (events[i].rfind(p, 0) == 0)
                return i;
    return events.size();
}

// What of `wanted` no event before `end` names.
std::string NotBefore(const std::vector<std::string> &events, size_t end,
                      const std::vector<std::string> &wanted) {
    std::string missing;
    for (const auto &w : wanted)
        if (std::find(events.begin(), events.begin() + static_cast<long>(end), w) ==
            events.begin() + static_cast<long>(end))
            missing += "[" + w + "] ";
    return missing;
}

// The rollback copy is on the disk before the first old image is replaced; everything the road
// wrote (the boot images, the recovery copy, the payload and its line, the volume) is on the
// disk before the progress file or the update log says the update is done.
TEST(RunFullUpdate, FlushesWhatItWroteBeforeItOverwritesOrReports) {
    VELS_REQUIRE_SANDBOX();
#if !defined(__x86_64__)
    GTEST_SKIP() << "the flushes are found by tracing x86-64 system calls";
#endif
    MakeAppliance();
    int exitStatus = -1;
    const std::vector<std::string> events = TraceUpdate(&exitStatus);
    ASSERT_EQ(exitStatus, 0);
    std::string all;
    for (const auto &e : events)
        all += e + "\n";

    const std::string backup = std::string(kVolume) + "/velsb@ckup";
    std::vector<std::string> rollbackCopy = {"fsync " + backup, "fsync " + std::string(kVolume)};
    for (const char *key : {"zImage", "rd.gz", "vendor", "grub_cksum.vels", "checksum.vels"})
        rollbackCopy.push_back("fsync " + backup + "/" + key);
    std::vector<std::string> firstImage;
    for (const auto &name : kNewImages)
        firstImage.push_back("rename " + std::string(kBootMnt) + "/.updt-new." + name + " " +
                             kBootMnt + "/" + name);
    const size_t install = FirstOf(events, firstImage);
    EXPECT_EQ(NotBefore(events, install, rollbackCopy), "") << all;
    ASSERT_LT(install, events.size()) << "no image renamed into place:\n" << all;

    size_t success = events.size(); // the first report of the success
    for (size_t i = 0; i < events.size() && success == events.size(); ++i)
        if (events[i].rfind("progress R:0:", 0) == 0 ||
            (events[i].rfind("log ", 0) == 0 &&
             events[i].find(kCongratulations) != std::string::npos))
            success = i;
    ASSERT_LT(success, events.size()) << all;
    std::vector<std::string> durable = {"fsync /volume1/VelsUpgrade.tar",
                                        "fsync /volume1/checksum.vels", "syncfs /volume1",
                                        "fsync /tmpRoot/.vels/patch", "syncfs /tmpRoot"};
    for (const char *name :
         {"zImage", "rd.gz", "vender", "grub_cksum.vels", "VelsBootLoader.conf", "checksum.vels"})
        durable.push_back("fsync /tmpRoot/.vels/patch/" + std::string(name));
    EXPECT_EQ(NotBefore(events, success, durable), "") << all;
    // Each file renamed onto the boot partition, then its directory flushed, before the success.
    for (const char *name : {"zImage", "rd.gz", "vender", "grub_cksum.vels", "checksum.vels"}) {
        const std::string into = std::string(kBootMnt) + "/" + name;
        auto renamed = std::find_if(
            events.begin(), events.begin() + static_cast<long>(success), [&](const std::string &e) {
                return e.rfind("rename ", 0) == 0 && e.size() > into.size() &&
                       e.compare(e.size() - into.size(), into.size(), into) == 0;
            });
        ASSERT_NE(renamed, events.begin() + static_cast<long>(success)) << name << "\n" << all;
        EXPECT_NE(std::find(renamed, events.begin() + static_cast<long>(success),
                            "fsync " + std::string(kBootMnt)),
                  events.begin() + static_cast<long>(success))
            << name << "\n"
            << all;
    }
}

// Killed half-way through the install, restarted, and run again with an update whose kernel no
// longer verifies: the rollback must bring back exactly the old images, so the re-run keeps the
// killed run's backup instead of backing up the mixed boot partition.
TEST(RunFullUpdate, RollbackAfterAKilledInstallBringsBackTheOldImages) {
    VELS_REQUIRE_SANDBOX();
#if !defined(__x86_64__)
    GTEST_SKIP() << "the kill points are found by tracing x86-64 system calls";
#endif
    Snapshot s;
    if (!KillAt(kKillPoints[5], &s))
        return;
    ASSERT_EQ(KillState(s), kKillPoints[5].state);
    Restart();
    Mutate(kCorruptZImage);

    RunResult r = RunUpdater();

    EXPECT_EQ(r.status, 21) << r.err;
    EXPECT_EQ(ProgressProblems("P:-21:"), "");
    EXPECT_EQ(SyslogCount("failed to verify images, retry"), 5u);
    EXPECT_TRUE(vels::test::SyslogContains("does not verify, the backup in /volume1/velsb@ckup "
                                           "does: keeping it"));
    EXPECT_EQ(BootProblems(s, Boot::Old), "");
    EXPECT_EQ(LeftMounted(), "");
    EXPECT_EQ(BootLockValue(), 1);
}

} // namespace
