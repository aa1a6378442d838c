// A whole update inside the appliance VM, on the appliance's own layout: "/dev/md0" is RAID1
// over the first partitions of two SATA disks with partition tables, the volume is RAID1 over
// their third partitions, and the boot partitions are vfat partitions of the boot disk (the
// factory side with EFI/boot). The update runs once for the program; each case checks one part
// of what it left, as the sandbox's road tests do.
#include <gtest/gtest.h>

#include "support/appliance.h"
#include "support/files.h"
#include "support/run.h"
#include "support/syslog.h"
#include "support/vm.h"

#include <updt/boot_patch.h>
#include <vlibc/cksum.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using vels::test::FileExists;
using vels::test::MkdirP;
using vels::test::ReadDirFiles;
using vels::test::ReadFile;
using vels::test::ReadLines;
using vels::test::RunProgram;
using vels::test::RunResult;

const std::string kUpd = vels::test::kUpdateDir;
constexpr const char *kWork = "/tmp/appliance";
constexpr const char *kVolume = "/volume1";
// Parent of the inspection mount points. Inspect adds the last component of the device path, so
// "/dev/velsboot2" is mounted on "/tmp/road-inspect/velsboot2" and different device names never
// share a directory.
constexpr const char *kInspect = "/tmp/road-inspect";
constexpr const char *kSys1 = "VROAD-SYS1";
constexpr const char *kSys2 = "VROAD-SYS2";
constexpr const char *kBootDisk = "VROAD-BOOT";
// The order counts: the expected checksum.vels is put together by walking this list, so reordering
// it changes the text that is compared.
const std::vector<std::string> kNewImages = {"zImage", "rd.gz", "vender", "grub_cksum.vels"};

// The lines of text holding needle without regard to case, as "grep -i" picks them.
std::string GrepI(const std::string &text, const std::string &needle) {
    // The inner cast matters because tolower is undefined for a negative char, which bytes above
    // 127 can be.
    auto lower = [](std::string s) {
        for (char &c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::string out, line;
    std::istringstream in(text);
    // getline strips the newline and the match adds one back, so a last line without a newline
    // gains one in the result.
    while (std::getline(in, line))
        if (lower(line).find(lower(needle)) != std::string::npos)
            out += line + "\n";
    return out;
}

// One partition mounted read-only for inspection while the object lives.
class Inspect {
  public:
    // Throws when the mount fails. The destructor does not run then, so nothing is unmounted that
    // was never mounted.
    Inspect(const std::string &device, const char *fstype)
        : dir_(std::string(kInspect) + device.substr(device.rfind('/'))) {
        MkdirP(dir_);
        if (mount(device.c_str(), dir_.c_str(), fstype, MS_RDONLY, nullptr) != 0)
            throw std::runtime_error("mount " + device + ": " + strerror(errno));
    }
    // A copy would unmount the directory in its destructor while the other object still reads from
    // it.
    Inspect(const Inspect &) = delete;
    Inspect &operator=(const Inspect &) = delete;
    // MNT_DETACH takes the mount out of the tree at once even if a file in it is still open. A
    // mount left behind would show up in NothingOfTheUpdateStaysMounted, which looks for these
    // same devices.
    ~Inspect() { umount2(dir_.c_str(), MNT_DETACH); }
    std::string operator/(const std::string &name) const { return dir_ + "/" + name; }
    const std::string &dir() const { return dir_; }

  private:
    std::string dir_;
};

// With -p blkid probes the device itself instead of answering from its cache. Only the first
// output line is kept, and no output gives an empty string.
std::string FsType(const std::string &device) {
    RunResult r = RunProgram({"blkid", "-p", "-o", "value", "-s", "TYPE", device});
    return r.out.substr(0, r.out.find('\n'));
}

// Compares nodes by device number rather than by path, and stat follows links, so two names of one
// disk give the same value. A path that cannot be examined gives 0.
dev_t DevOf(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_rdev : 0;
}

// What the update found and did, taken once for every case.
struct Road {
    // Set last in the set-up, so it means that nothing threw on the way. It does not mean that the
    // update succeeded; that is result.status.
    bool ran = false;
    std::string setup_error;
    std::map<std::string, std::string> update; // regular files of the update directory before
    std::string tar;                           // the update's root file system, uncompressed
    RunResult result;
};
Road g_road;

// The cases only read g_road and the machine's state after the run, and none starts the updater
// again.
class RoadVm : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!vels::test::InVm())
            return;
        // An exception is turned into text here, so that SetUp can report the same cause in each
        // case.
        try {
            vels::test::MakeAppliance(
                {"--vm-disks", std::string(kSys1) + "," + kSys2 + "," + kBootDisk});
            // Both snapshots are taken after the appliance is made and before the updater runs, so
            // they hold the input that the results are compared with.
            g_road.update = ReadDirFiles(kUpd);
            g_road.tar = ReadFile(std::string(kWork) + "/hda1.tar");
            g_road.result = vels::test::RunUpdater();
            g_road.ran = true;
        } catch (const std::exception &e) {
            g_road.setup_error = e.what();
        }
    }
    void SetUp() override {
        if (!vels::test::InVm())
            GTEST_SKIP() << vels::test::VmUnavailableReason();
        // A fatal failure in SetUp keeps the test body from running, so no case looks up names in
        // an empty g_road.update.
        ASSERT_TRUE(g_road.ran) << g_road.setup_error;
    }
};

TEST_F(RoadVm, LayoutIsTheAppliances) {
    const std::string sys1 = vels::test::VmRequireDisk(kSys1);
    const std::string sys2 = vels::test::VmRequireDisk(kSys2);
    const std::string boot = vels::test::VmRequireDisk(kBootDisk);
    // The arrays are RAID1 over the same partition of both system disks, both in sync.
    for (int n : {1, 2, 3}) {
        // Partitions count from 1 and arrays from 0: partition 1 belongs to md0 and partition 3 to
        // md2.
        std::string md = "/sys/block/md" + std::to_string(n - 1) + "/md/";
        EXPECT_EQ(ReadFile(md + "level"), "raid1\n") << md;
        EXPECT_EQ(ReadFile(md + "degraded"), "0\n") << md;
        // substr(5) cuts "/dev/" off, since sysfs names members by the bare name: "/dev/sda1" is
        // looked up as "dev-sda1".
        for (const std::string &disk : {sys1, sys2})
            EXPECT_TRUE(FileExists(md + "dev-" + vels::test::VmPartition(disk, n).substr(5)))
                << md << " lacks partition " << n << " of " << disk;
    }
    EXPECT_EQ(FsType("/dev/md0"), "ext4");
    EXPECT_EQ(FsType("/dev/md2"), "ext4");
    // The boot names are the boot disk and its partitions.
    EXPECT_EQ(DevOf("/dev/velsboot"), DevOf(boot));
    EXPECT_EQ(DevOf("/dev/velsboot1"), DevOf(vels::test::VmPartition(boot, 1)));
    EXPECT_EQ(DevOf("/dev/velsboot2"), DevOf(vels::test::VmPartition(boot, 2)));
    EXPECT_EQ(FsType("/dev/velsboot1"), "vfat");
    EXPECT_EQ(FsType("/dev/velsboot2"), "vfat");
    bool volume = false;
    for (const std::string &line : ReadLines("/proc/self/mounts"))
        volume = volume || line.rfind("/dev/md2 /volume1 ext4 ", 0) == 0;
    EXPECT_TRUE(volume) << ReadFile("/proc/self/mounts");
}

TEST_F(RoadVm, UpdateSucceeds) {
    EXPECT_EQ(g_road.result.status, 0) << g_road.result.err;
    std::string progress = ReadFile("/tmp/update.progress");
    EXPECT_EQ(progress.substr(0, 4), "R:0:");
    // Only spaces may follow the four-character prefix; even a trailing newline fails.
    EXPECT_EQ(progress.find_first_not_of(' ', 4), std::string::npos) << progress;
    std::vector<std::string> log;
    // Drops everything up to the first tab. Without a tab, npos + 1 wraps to 0 and the whole line
    // is kept.
    for (const std::string &line : ReadLines("/var/log/velsupdate.log"))
        log.push_back(line.substr(line.find('\t') + 1));
    // The whole log is compared, so an extra, missing or reordered message fails too.
    EXPECT_EQ(log,
              (std::vector<std::string>{
                  "Start of the update...", "Upgrade from version 7.1.42661 to version 7.2.42962",
                  "Congratulations!! The update has been completed!! Do configupdate when "
                  "next bootup."}));
}

TEST_F(RoadVm, BootPartitionHoldsTheNewImages) {
    Inspect boot("/dev/velsboot2", "vfat");
    auto now = ReadDirFiles(boot.dir());
    // The count is tested first, so a missing image fails without operator[] inserting an empty
    // entry. A failure prints the name rather than the bytes of the image.
    for (const auto &name : kNewImages)
        EXPECT_TRUE(now.count(name) != 0 && now[name] == g_road.update.at(name)) << name;
    for (const char *gone : {"updater", "VERSION", "hda1.tgz"})
        EXPECT_EQ(now.count(gone), 0u) << gone;
    // For each image in turn, the lines of the update's own checksum.vels that mention it; lines
    // about other files must not be on the partition.
    std::string expected;
    for (const auto &name : kNewImages)
        expected += GrepI(g_road.update.at("checksum.vels"), name);
    EXPECT_EQ(now["checksum.vels"], expected);
    EXPECT_EQ(VELSBootVerifyPatch(boot.dir().c_str()), 0);
}

TEST_F(RoadVm, FactoryPartitionGetsTheNewBootLoaderConfiguration) {
    Inspect factory("/dev/velsboot1", "vfat");
    ASSERT_TRUE(FileExists(factory / "EFI/boot/VelsBootLoader.conf"));
    EXPECT_EQ(ReadFile(factory / "EFI/boot/VelsBootLoader.conf"),
              g_road.update.at("VelsBootLoader.conf"));
    EXPECT_EQ(ReadFile(factory / "GRUB_VER"), "GRUB_VERSION=\"1\"\n");
}

TEST_F(RoadVm, PayloadIsOnTheVolumeWithItsChecksumLine) {
    const std::string vol = kVolume;
    ASSERT_TRUE(FileExists(vol + "/VelsUpgrade.tar"));
    EXPECT_FALSE(FileExists(vol + "/VelsUpgrade.tar.gz"));
    EXPECT_TRUE(ReadFile(vol + "/VelsUpgrade.tar") == g_road.tar);
    EXPECT_EQ(ReadFile(vol + "/VelsUpgradePackages/demo.pkg"), "demo package\n");
    // Run from inside the volume so that the output carries the bare file name, as the stored line
    // does.
    RunResult sum = RunProgram({"sh", "-c", "cd /volume1 && /usr/bin/cksum -o 3 VelsUpgrade.tar"});
    long first = 0, count = 0, rest = 0;
    ASSERT_EQ(VLIBCCksumSample((vol + "/VelsUpgrade.tar").c_str(), &first, &count, &rest), 0);
    // The stored line is cksum's output followed by two numbers from the sample: first = 10, rest
    // = 5 and count = 3 would end it with " 15 3".
    EXPECT_EQ(ReadFile(vol + "/checksum.vels"), sum.out.substr(0, sum.out.find('\n')) + " " +
                                                    std::to_string(first + rest) + " " +
                                                    std::to_string(count) + "\n");
    EXPECT_FALSE(FileExists(vol + "/velsb@ckup"));
}

TEST_F(RoadVm, SystemArrayKeepsBothHalvesAlike) {
    // The recovery copy for system migration went to the installed system through the array.
    {
        // The braces unmount the array again before the check pass below starts.
        Inspect root("/dev/md0", "ext4");
        for (const char *name :
             {"zImage", "rd.gz", "vender", "grub_cksum.vels", "VelsBootLoader.conf"})
            EXPECT_TRUE(FileExists(root / (std::string(".vels/patch/") + name)) &&
                        ReadFile(root / (std::string(".vels/patch/") + name)) ==
                            g_road.update.at(name))
                << name;
    }
    // A check pass reads both halves and counts the sectors that differ.
    const std::string md = "/sys/block/md0/md/";
    vels::test::WriteFile(md + "sync_action", "check\n");
    // Waits at most 600 times 100 ms, about a minute; a pass still running then fails the next
    // expectation.
    for (int i = 0; i < 600 && ReadFile(md + "sync_action") != "idle\n"; ++i)
        usleep(100 * 1000);
    EXPECT_EQ(ReadFile(md + "sync_action"), "idle\n");
    // Meaningful only once the pass is idle, because the count grows while it runs.
    EXPECT_EQ(ReadFile(md + "mismatch_cnt"), "0\n");
    EXPECT_EQ(ReadFile(md + "degraded"), "0\n");
}

TEST_F(RoadVm, NothingOfTheUpdateStaysMounted) {
    std::vector<std::string> devices = {"/dev/md0", "/dev/velsboot1", "/dev/velsboot2"};
    // Each line has the form name=device. md2 is left out because the volume is meant to stay
    // mounted.
    for (const std::string &line : ReadLines(std::string(kWork) + "/devices")) {
        auto eq = line.find('=');
        if (eq != std::string::npos && line.substr(0, eq) != "md2")
            devices.push_back(line.substr(eq + 1));
    }
    for (const std::string &line : ReadLines("/proc/self/mounts")) {
        std::istringstream in(line);
        std::string source, target;
        in >> source >> target;
        // The mount points are checked apart from the devices, which catches a mount whose source
        // goes by another name.
        EXPECT_NE(target, "/tmp/bootmnt") << line;
        EXPECT_NE(target, "/tmpRoot") << line;
        for (const std::string &d : devices)
            EXPECT_NE(source, d) << line;
    }
    // The logged path lies under /tmpRoot, which shows that the run did get to the step using that
    // directory.
    EXPECT_TRUE(vels::test::SyslogContains(
        "successfully backup image for System Migration in path (/tmpRoot/.vels/patch)."));
}

} // namespace
