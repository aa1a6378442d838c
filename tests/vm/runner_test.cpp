// The appliance VM runner (tests/vm/vels-vm) seen from the host: what a command does in the
// guest comes back, a hung guest is killed within the bound, a machine without what the VM needs
// reports "skipped", nothing of the host changes, and the help tells the options.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace {

using vels::test::FileExists;
using vels::test::ListDir;
using vels::test::ReadFile;
using vels::test::ReadLines;
using vels::test::RunProgram;
using vels::test::RunResult;
using vels::test::TempDir;

constexpr int kSkipped = 77;
constexpr int kTimedOut = 124;
constexpr int kUsage = 2;

template <typename Case> std::string CaseName(const testing::TestParamInfo<Case> &p) {
    return p.param.name;
}

// Runs the build's vels-vm with `options`, then `--`, then `cmd`, with TMPDIR set to `tmpdir`
// when given (the run's directory, and so QEMU's command line, then lies below it).
RunResult Vm(const std::vector<std::string> &options, const std::vector<std::string> &cmd,
             const std::string &tmpdir = "") {
    std::vector<std::string> argv = {VELS_VM_BIN};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("--");
    argv.insert(argv.end(), cmd.begin(), cmd.end());
    std::vector<std::pair<std::string, std::string>> env;
    if (!tmpdir.empty())
        env.emplace_back("TMPDIR", tmpdir);
    return RunProgram(argv, env);
}

#define SKIP_WITHOUT_VM(r)                                                                         \
    do {                                                                                           \
        if ((r).status == kSkipped)                                                                \
            GTEST_SKIP() << (r).err;                                                               \
    } while (0)

struct CommandCase {
    const char *name;
    std::vector<std::string> cmd;
    int status;
    std::string out;
    std::string err; // a part of stderr
};

[[maybe_unused]] void PrintTo(const CommandCase &c, std::ostream *os) {
    *os << c.name;
}

class VelsVmCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(VelsVmCommand, StatusAndOutputComeBack) {
    const CommandCase &c = GetParam();
    RunResult r = Vm({"--no-udev", "--timeout", "300"}, c.cmd);
    SKIP_WITHOUT_VM(r);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
}

const std::string kMegabyte(1 << 20, 'x');

// clang-format off
INSTANTIATE_TEST_SUITE_P(Vm, VelsVmCommand, testing::Values(
    CommandCase{"StatusOutAndErr", {"sh", "-c", "echo out; echo err >&2; id -u; exit 7"}, 7, "out\n0\n", "err\n"},
    CommandCase{"KilledBySignal", {"sh", "-c", "echo before; kill -KILL $$"}, 128 + 9, "before\n", ""},
    CommandCase{"MissingProgram", {"/nonexistent/program"}, 127, "", "/nonexistent/program"},
    CommandCase{"LargeOutput", {"sh", "-c", "head -c 1048576 /dev/zero | tr '\\0' x"}, 0, kMegabyte, ""}),
    CaseName<CommandCase>);
// clang-format on

// Whether a process's command line mentions `text`.
bool ProcessMentions(const std::string &text) {
    for (const std::string &pid : ListDir("/proc")) {
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string cmdline;
        try {
            cmdline = ReadFile("/proc/" + pid + "/cmdline");
        } catch (const std::exception &) {
            continue; // gone meanwhile
        }
        if (cmdline.find(text) != std::string::npos)
            return true;
    }
    return false;
}

struct HangCase {
    const char *name;
    const char *option; // the bound's
    const char *what;   // the reported one, killed when the bound is over
    bool fromCommand;   // the bound starts with the command (else with the run, boot included)
};

[[maybe_unused]] void PrintTo(const HangCase &c, std::ostream *os) {
    *os << c.name;
}

class VelsVmHang : public testing::TestWithParam<HangCase> {};

double EpochSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Short bounds: the whole run's ends the guest while it boots or just after; the command's own
// counts from the start of the command, however long a busy machine takes to boot the guest.
TEST_P(VelsVmHang, HungGuestIsKilledWithinTheBound) {
    const HangCase &c = GetParam();
    const int bound = 3;
    TempDir tmp("vels-vm-hang");
    const double start = EpochSeconds();
    // The guest's clock, set from the host's at boot, tells when the command started.
    RunResult r = Vm({"--no-udev", c.option, std::to_string(bound)},
                     {"sh", "-c", "echo started; date +%s.%N; sleep 100000"}, tmp.path());
    const double end = EpochSeconds();
    SKIP_WITHOUT_VM(r);
    EXPECT_EQ(r.status, kTimedOut) << r.err;
    const std::string message = std::string(c.what) + " did not finish within " +
                                std::to_string(bound) + "s and was killed";
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    double from = start;
    if (c.fromCommand) {
        ASSERT_EQ(sscanf(r.out.c_str(), "started\n%lf\n", &from), 1)
            << "what the command wrote before it hung comes back: " << r.out;
    }
    // The bound, the kill (TERM, KILL 5 s later), the guest clock's whole seconds and a busy
    // machine's delays.
    EXPECT_LT(end - from, bound + 30);
    EXPECT_FALSE(ProcessMentions(tmp.path())) << "QEMU outlived the run";
    EXPECT_TRUE(ListDir(tmp.path()).empty()) << "the run's directory is left behind";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Vm, VelsVmHang, testing::Values(
    HangCase{"WholeRun", "--timeout", "the guest", false},
    HangCase{"Command", "--command-timeout", "the command", true}),
    CaseName<HangCase>);
// clang-format on

// The host's kernel modules, by name.
std::set<std::string> HostModules() {
    std::set<std::string> names;
    for (const std::string &line : ReadLines("/proc/modules"))
        names.insert(line.substr(0, line.find(' ')));
    return names;
}

// Backing files of the host's loop devices.
std::string HostLoopBackings() {
    std::string all;
    for (const std::string &dev : ListDir("/sys/block")) {
        std::string f = "/sys/block/" + dev + "/loop/backing_file";
        if (dev.rfind("loop", 0) == 0 && FileExists(f))
            all += ReadFile(f);
    }
    return all;
}

TEST(VelsVm, HostIsUnchanged) {
    TempDir tmp("vels-vm-host");
    const std::string probe = "vels-vm-probe-" + std::to_string(getpid());
    const std::string image = tmp / "disk.img";
    const std::string content(1 << 20, 'h');
    vels::test::WriteFile(image, content);
    const std::string treeFile = std::string(VELS_BINARY_DIR) + "/" + probe;
    // Modules no other test makes the host's kernel load (they run in parallel).
    const std::vector<std::string> guestModules = {"raid10", "btrfs"};
    auto modules = HostModules();
    // As root in the guest: write the appliance's paths and the build tree, attach a loop
    // device, mount, load modules, overwrite the disk given as an image file.
    const std::string script =
        "set -x; mkdir -p /etc.defaults /usr/vels && echo guest > /etc.defaults/" + probe +
        "; echo guest > /usr/vels/" + probe + "; echo guest > " + treeFile +
        "; truncate -s 8M /tmp/" + probe + ".img && losetup -f /tmp/" + probe +
        ".img; mkdir -p /mnt/" + probe + " && mount -t tmpfs " + probe + " /mnt/" + probe +
        "; modprobe -a raid10 btrfs && grep -q '^raid10 ' /proc/modules && echo loaded; "
        "disk=$(ls /sys/block | grep ^sd); "
        "dd if=/dev/zero of=/dev/$disk bs=64k count=16 conv=fsync; echo done";
    RunResult r = Vm({"--no-udev", "--disk", "bus=sata,file=" + image + ",serial=HOSTIMG"},
                     {"bash", "-c", script}, tmp.path());
    SKIP_WITHOUT_VM(r);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out, "loaded\ndone\n") << r.err;
    EXPECT_NE(r.err.find("Read-only file system"), std::string::npos) << r.err;
    for (const std::string &path :
         {"/etc.defaults/" + probe, "/usr/vels/" + probe, treeFile, "/tmp/" + probe + ".img"})
        EXPECT_FALSE(FileExists(path)) << path;
    EXPECT_EQ(ReadFile("/proc/self/mountinfo").find(probe), std::string::npos);
    EXPECT_EQ(HostLoopBackings().find(probe), std::string::npos);
    auto after = HostModules();
    for (const std::string &m : guestModules)
        EXPECT_EQ(after.count(m), modules.count(m)) << m;
    EXPECT_EQ(ReadFile(image), content) << "the image file is used copy-on-write";
    EXPECT_EQ(ListDir(tmp.path()), std::vector<std::string>{"disk.img"});
}

struct SkipCase {
    const char *name;
    std::vector<std::string> prefix; // runs vels-vm under this
    std::vector<std::string> options;
    const char *reason;
};

[[maybe_unused]] void PrintTo(const SkipCase &c, std::ostream *os) {
    *os << c.name;
}

class VelsVmSkip : public testing::TestWithParam<SkipCase> {};

TEST_P(VelsVmSkip, ReportsSkippedWithTheReason) {
    const SkipCase &c = GetParam();
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to take root away";
    // The script as the tree has it, readable by anyone.
    TempDir tmp("vels-vm-skip");
    chmod(tmp.path().c_str(), 0755);
    vels::test::WriteFile(tmp / "vels-vm",
                          ReadFile(std::string(VELS_SOURCE_DIR) + "/tests/vm/vels-vm"), 0755);
    std::vector<std::string> argv = c.prefix;
    argv.push_back(tmp / "vels-vm");
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    for (const char *a : {"--cache", "/nonexistent/cache", "--", "true"})
        argv.push_back(a);
    RunResult r = RunProgram(argv);
    EXPECT_EQ(r.status, kSkipped) << r.err;
    EXPECT_NE(r.err.find(std::string("vels-vm: skipped: ") + c.reason), std::string::npos) << r.err;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Vm, VelsVmSkip, testing::Values(
    SkipCase{"NotRoot", {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}, {}, "the appliance VM needs root"},
    SkipCase{"NoKernel", {}, {"--kernel", "/nonexistent/vmlinuz-0"}, "cannot read the kernel /nonexistent/vmlinuz-0"}),
    CaseName<SkipCase>);
// clang-format on

struct UsageCase {
    const char *name;
    std::vector<std::string> options;
    const char *message;
};

[[maybe_unused]] void PrintTo(const UsageCase &c, std::ostream *os) {
    *os << c.name;
}

class VelsVmUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(VelsVmUsage, RefusedBeforeBooting) {
    const UsageCase &c = GetParam();
    TempDir tmp("vels-vm-usage");
    vels::test::WriteFile(tmp / "opts.vm",
                          "# comment\n\n--disk bus=sata,size=1M\n--frobnicate 1\n");
    std::vector<std::string> options = c.options;
    for (auto &o : options)
        if (o == "@opts")
            o = tmp / "opts.vm";
    RunResult r = Vm(options, {"true"}, tmp.path());
    SKIP_WITHOUT_VM(r);
    EXPECT_EQ(r.status, kUsage) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(ListDir(tmp.path()) == std::vector<std::string>{"opts.vm"});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Vm, VelsVmUsage, testing::Values(
    UsageCase{"UnknownBus", {"--disk", "bus=floppy,size=1M"}, "bus must be sata, usb, scsi or sas"},
    UsageCase{"DiskWithoutSize", {"--disk", "bus=sata,serial=X"}, "needs size= or file="},
    UsageCase{"BadSize", {"--disk", "bus=sata,size=lots"}, "bad disk size lots"},
    UsageCase{"UnknownDiskKey", {"--disk", "bus=sata,size=1M,colour=red"}, "unknown disk key in colour=red"},
    UsageCase{"MtdNotWholeBlocks", {"--mtd", "size=100K,erase=64K"}, "whole erase blocks"},
    UsageCase{"BadTimeout", {"--timeout", "0"}, "bad --timeout 0"},
    UsageCase{"BadCommandTimeout", {"--command-timeout", "soon"}, "bad --command-timeout soon"},
    UsageCase{"OptionsFileUnknownOption", {"--options-file", "@opts"}, "unknown option --frobnicate"}),
    CaseName<UsageCase>);
// clang-format on

struct HelpCase {
    const char *name;
    std::vector<std::string> args;
};

[[maybe_unused]] void PrintTo(const HelpCase &c, std::ostream *os) {
    *os << c.name;
}

class VelsVmHelp : public testing::TestWithParam<HelpCase> {};

// The help needs nothing of the machine: no root, no QEMU, no boot.
TEST_P(VelsVmHelp, PrintsTheOptionsWithTheDiskKeysAndBuses) {
    const HelpCase &c = GetParam();
    TempDir tmp("vels-vm-help");
    std::vector<std::string> argv = {VELS_VM_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunResult r = RunProgram(argv, {{"TMPDIR", tmp.path()}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char *part :
         {"usage: vels-vm", "-- CMD ARGS...", "--disk DESC", "bus=sata|usb|scsi|sas", "sata: AHCI",
          "usb: USB mass storage", "scsi: virtio-scsi", "sas: LSI MegaRAID", "size=N[K|M|G]",
          "file=PATH", "model=TEXT serial=TEXT fw=TEXT", "vendor=TEXT", "rpm=N", "--mtd DESC",
          "--timeout S", "--command-timeout S", "--options-file FILE", "Exit status"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << " in:\n" << r.out;
    EXPECT_TRUE(ListDir(tmp.path()).empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Vm, VelsVmHelp, testing::Values(
    HelpCase{"Short", {"-h"}},
    HelpCase{"Long", {"--help"}},
    HelpCase{"AmongOptionsBeforeACommand", {"--disk", "bus=sata,size=1M", "--help", "--", "true"}}),
    CaseName<HelpCase>);
// clang-format on

} // namespace
