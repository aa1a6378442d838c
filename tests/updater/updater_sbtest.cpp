// The real updater program in the appliance sandbox: options, tasks, endings and report files.
#include <updt/updater.h>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/standins.h"
#include "support/syslog.h"

#include <cctype>
#include <csignal>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vels::test::FileExists;
using vels::test::InstallStandin;
using vels::test::MkdirP;
using vels::test::ReadFile;
using vels::test::ReadLines;
using vels::test::RunProgram;
using vels::test::StandinCall;
using vels::test::StandinCalls;
using vels::test::SyslogLines;
using vels::test::WriteFile;

// The runs leave a letter, a colon, a number and another colon here, padded with spaces, as in
// "A:-21:      ". The tests compare the whole text, so the padding counts too.
constexpr const char *kProgress = "/tmp/update.progress";
constexpr const char *kUpdateLog = "/var/log/velsupdate.log";
// The MissingVolume cases need this directory to be absent, so every test that wants the volume
// makes it for itself.
constexpr const char *kVolume = "/volume9";
constexpr const char *kManutilRecord = "/tmp/manutil.args";
// "/volume1/" is 9 bytes and the letters a to w are 23, together 32: one more than the record
// holds. The path below stops at v and so has 31. Keep the two on either side of that limit when
// editing them.
constexpr const char *kLongVolume = "/volume1/abcdefghijklmnopqrstuvw";   // 32 bytes
constexpr const char *kLongestVolume = "/volume1/abcdefghijklmnopqrstuv"; // 31 bytes

// Runs the updater with argv0 as its argv[0] and the given arguments; its exit status.
int RunUpdater(const std::string &argv0, const std::vector<std::string> &args) {
    // argv0 is only a word handed to the program: the file executed is VELS_UPDATER_BIN in every
    // case. A test can therefore pass "/tmp/unpacked/updater" without putting a program there.
    std::vector<std::string> words{argv0};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers lead into the strings of words, so words must be complete before the first
    // one is taken and must not change until execv; growing the vector later could move the
    // strings.
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    // execv finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execv(VELS_UPDATER_BIN, argv.data());
        // Reached only when execv fails. _exit leaves the child without running the test program's
        // exit handlers or flushing its copied output buffers a second time.
        _exit(127);
    }
    int status = 0;
    // A failed fork, a failed wait and a run ended by a signal all give -1000. An exit status lies
    // between 0 and 255, so this value can't be mistaken for one a test expects.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1000;
    return WEXITSTATUS(status);
}

// Whether text follows the updater's "<file>.cpp:<line> " prefix at position pos of line.
bool PrefixedAt(const std::string &line, size_t pos) {
    // Text at the very start of a line has no room for a prefix, and the test for 0 also keeps pos
    // - 1 from wrapping around.
    if (pos == 0 || line[pos - 1] != ' ')
        return false;
    // Walks backwards from the space. In "x.cpp:12 text" pos is 9 and digitsEnd 8; i steps back
    // over "12" to 6, line[5] is the colon, and ".cpp" is then looked for at 5 - 4 = 1.
    size_t digitsEnd = pos - 1, i = digitsEnd;
    while (i > 0 && std::isdigit(static_cast<unsigned char>(line[i - 1])))
        --i;
    // i == digitsEnd means that no digit stood before the space. The check for 0 must come before
    // line[i - 1] is read.
    if (i == digitsEnd || i == 0 || line[i - 1] != ':')
        return false;
    const std::string ext = ".cpp";
    // The strict comparison asks for at least one character of file name before ".cpp", and since
    // it is evaluated first, the subtraction in the compare call can't go below zero.
    return i - 1 > ext.size() && line.compare(i - 1 - ext.size(), ext.size(), ext) == 0;
}

// Whether some syslog line carries text right after the updater's "file:line " prefix.
bool LoggedWithPrefix(const std::string &text) {
    // Every occurrence in a line is tried, because the text may first appear without the prefix
    // and again with it. What follows the text is not looked at, so callers may pass just the
    // beginning of a message.
    for (const auto &line : SyslogLines())
        for (size_t pos = line.find(text); pos != std::string::npos; pos = line.find(text, pos + 1))
            if (PrefixedAt(line, pos))
                return true;
    return false;
}

// Whether the shell helper's failure line "UPDTExecute(<line>): failed to execute cmd=[...],
// ret = <ret>" was logged for command, after the updater's prefix.
bool LoggedAsExecuteFailure(const std::string &command, int ret) {
    const std::string head = "UPDTExecute(";
    // For command "exit 3" and ret 3 this is "): failed to execute cmd=[exit 3], ret = 3". The
    // line number before it is left open, so moving code in the helper does not break the tests.
    const std::string tail =
        "): failed to execute cmd=[" + command + "], ret = " + std::to_string(ret);
    for (const auto &line : SyslogLines()) {
        size_t pos = line.find(head);
        if (pos == std::string::npos || !PrefixedAt(line, pos))
            continue;
        // Skips the line number: digits marks its first character and end the one after its last.
        size_t digits = pos + head.size(), end = digits;
        while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
            ++end;
        // At least one digit is required, and comparing up to npos makes the tail the end of the
        // log line: with ret 3, a line ending in "ret = 37" does not match.
        if (end > digits && line.compare(end, std::string::npos, tail) == 0)
            return true;
    }
    return false;
}

// "%Y/%m/%d %H:%M:%S" and a tab: 'd' stands for a digit.
bool StartsWithTimeStamp(const std::string &line) {
    // The shape is 20 bytes long: 10 for the date, a space, 8 for the time and the tab. The
    // message of a log line therefore begins at index 20.
    const std::string shape = "dddd/dd/dd dd:dd:dd\t";
    // Without this check the loop could read past the end of a short line.
    if (line.size() < shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        bool ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0
                                  : line[i] == shape[i];
        if (!ok)
            return false;
    }
    return true;
}

// The file is empty because its presence is what counts: with "/initrd" the updater takes the
// system as installed, without it as a network install. Call this before RunUpdater.
void MarkInstalledSystem() {
    WriteFile("/initrd", "");
}

// An update directory whose tool "updater_manutil" records how it was called, and which skips
// the boot side.
void MakeUpdateDir(const std::string &dir) {
    MkdirP(dir);
    // echo joins the arguments with single spaces and ends with a newline, so a call with
    // "/volume9/upd@te" and "/volume9" leaves "/volume9/upd@te /volume9". The ">" overwrites, so
    // the record holds the last call only. Mode 0755 lets the updater run the script.
    WriteFile(dir + "/updater_manutil",
              std::string("#!/bin/sh\necho \"$@\" > ") + kManutilRecord + "\n", 0755);
    WriteFile(dir + "/noflashupdate", "");
}

struct ExecuteLogCase {
    const char *command;
    int ret; // the "ret" of the failure line; 0: no line
};

[[maybe_unused]] void PrintTo(const ExecuteLogCase &c, std::ostream *os) {
    *os << c.command;
}

class ExecuteLog : public testing::TestWithParam<ExecuteLogCase> {};

// The shell helper logs a failing line with its exit status (a shell ended by a signal: the
// raw wait status) and stays silent on success.
TEST_P(ExecuteLog, LogsTheFailingCommand) {
    VELS_REQUIRE_SANDBOX();
    const ExecuteLogCase &c = GetParam();
    // The return value tells only success from failure: "exit 3" gives -1 as well, and the 3 is
    // found in the log line alone.
    EXPECT_EQ(UPDTExecute(c.command), c.ret == 0 ? 0 : -1);
    // Looks for a failure line of any command, so the "exit 0" case proves that nothing at all was
    // logged as failed.
    bool any = false;
    for (const auto &line : SyslogLines())
        any = any || line.find("failed to execute cmd=[") != std::string::npos;
    EXPECT_EQ(any, c.ret != 0);
    if (c.ret != 0) {
        EXPECT_TRUE(LoggedAsExecuteFailure(c.command, c.ret));
    }
}

// The last two cases tell the two forms of ret apart. The raw wait status of "exit 3" would be 3 *
// 256 = 768, yet 3 is logged; a shell that kills itself has no exit status, and its raw wait
// status is the signal number, 9.
INSTANTIATE_TEST_SUITE_P(updater, ExecuteLog,
                         testing::Values(ExecuteLogCase{"exit 0", 0}, ExecuteLogCase{"exit 3", 3},
                                         ExecuteLogCase{"kill -KILL $$", SIGKILL}));

TEST(Main, HelpPrintsTheBannerAndTheNineUsageLines) {
    VELS_REQUIRE_SANDBOX();
    // Compared word for word and in this order, so a change to the program's help text needs the
    // same change here.
    const std::vector<std::string> usage = {
        "updater [-h] [[-g][-v vol][-x]] [-d vol] [-a] [-k type]",
        " -g: for group update",
        " -v: specify an avaible volume for upgrade task.",
        " -x: decompress hda1.tgz to VelsUpgrade.tar, default to mv hda1.tgz to VelsUpgrade.tar.gz",
        " -d: specify an upd@ter path and check version of system on disk.",
        " -a: check the recover patch is available or not.",
        " -k: execute pre/post hook",
        " -f: update factory partition.",
        " -b: update bios.",
    };
    // Later words do not matter: -h ends the program as soon as it is read.
    for (const auto &args : std::vector<std::vector<std::string>>{{"-h"}, {"-h", "-k", "other"}}) {
        std::vector<std::string> argv{VELS_UPDATER_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = RunProgram(argv);
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> lines;
        // Only text ended by a newline becomes a line. If the last usage line came without one, it
        // would be dropped here and the count below would fail.
        for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos;
             start = end + 1)
            lines.push_back(r.out.substr(start, end - start));
        // Nine usage lines and the banner make 10. This has to be an ASSERT, since begin() + 1
        // below is not valid on an empty vector. The wording of the banner itself is not checked.
        ASSERT_EQ(lines.size(), usage.size() + 1) << r.out; // the banner first
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), usage);
    }
}

struct OptionErrorCase {
    const char *name;
    std::vector<std::string> args;
    // getopt answers '?' both for a letter it does not know and for a missing argument, which is
    // why "-z" and a final "-v" share the message with [?].
    const char *message;
    // Set for the two overlong paths. Since the directory then exists, the length is the only
    // ground left for refusing it.
    const char *dir = nullptr; // a directory made first
};

[[maybe_unused]] void PrintTo(const OptionErrorCase &c, std::ostream *os) {
    *os << c.name;
}

class MainOptionError : public testing::TestWithParam<OptionErrorCase> {};

TEST_P(MainOptionError, LogsWritesA21AndExits255) {
    VELS_REQUIRE_SANDBOX();
    if (GetParam().dir != nullptr)
        MkdirP(GetParam().dir);
    // An exit status keeps just 8 bits, so 255 is also how -1 would appear. The more precise code,
    // -21, is read from the progress file.
    EXPECT_EQ(RunUpdater(VELS_UPDATER_BIN, GetParam().args), 255);
    EXPECT_EQ(ReadFile(kProgress), "A:-21:      ");
    EXPECT_TRUE(LoggedWithPrefix(GetParam().message)) << GetParam().message;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    updater, MainOptionError,
    testing::Values(
        OptionErrorCase{"HookWord", {"-k", "other"}, "updater: invalid option for -k [pre/post]"},
        OptionErrorCase{"UnknownLetter", {"-z"}, "updater: invalid option [?]"},
        OptionErrorCase{"MissingArgument", {"-x", "-v"}, "updater: invalid option [?]"},
        // A volume path that is empty or relative says no one place for every tool.
        OptionErrorCase{"EmptyVolume", {"-v", ""}, "updater: invalid volume path for -v []"},
        OptionErrorCase{"RelativeVolume", {"-v", "volume1"}, "updater: invalid volume path for -v [volume1]"},
        OptionErrorCase{"EmptySmallUpdateVolume", {"-r", ""}, "updater: invalid volume path for -r []"},
        OptionErrorCase{"RelativeSmallUpdateVolume", {"-r", "./v"}, "updater: invalid volume path for -r [./v]"},
        // A volume that is not there would be made on the root file system.
        OptionErrorCase{"MissingVolume", {"-v", "/volume9"}, "updater: invalid volume path for -v [/volume9]"},
        OptionErrorCase{"MissingSmallUpdateVolume", {"-r", "/volume9"}, "updater: invalid volume path for -r [/volume9]"},
        OptionErrorCase{"MissingVolumeWithShellWords", {"-v", "/volume1;touch "}, "updater: invalid volume path for -v [/volume1;touch ]"},
        // The record holds 31 bytes: a longer path, cut, would name another place.
        OptionErrorCase{"LongVolume", {"-v", kLongVolume}, "updater: invalid volume path for -v [/volume1/abcdefghijklmnopqrstuvw]", kLongVolume},
        OptionErrorCase{"LongSmallUpdateVolume", {"-r", kLongVolume}, "updater: invalid volume path for -r [/volume1/abcdefghijklmnopqrstuvw]", kLongVolume}),
    [](const testing::TestParamInfo<OptionErrorCase> &tp) { return std::string(tp.param.name); });
// clang-format on

struct DirTaskCase {
    const char *name;
    std::vector<std::string> args;
    // Counting starts with the program at 0: in "-b /tmp/biosdir" argv[2] is the directory, in "-x
    // -b /tmp/biosdir" it is "-b", and the glued "-b/tmp/biosdir" has no argv[2] at all.
    bool enters; // whether argv[2] names an existing directory
};

[[maybe_unused]] void PrintTo(const DirTaskCase &c, std::ostream *os) {
    *os << c.name;
}

class MainDirTask : public testing::TestWithParam<DirTaskCase> {};

// -f and -b enter the word after the program path, whatever getopt took as their argument.
TEST_P(MainDirTask, EntersArgv2) {
    VELS_REQUIRE_SANDBOX();
    // Made in every case, so "-x -b /tmp/biosdir" fails although the directory given to -b exists.
    MkdirP("/tmp/biosdir");
    int status = RunUpdater(VELS_UPDATER_BIN, GetParam().args);
    if (GetParam().enters) {
        // The directory is empty and the rest of the task may end in different ways; only 3, the
        // status of a failed chdir, is ruled out.
        EXPECT_NE(status, 3);
    } else {
        EXPECT_EQ(status, 3);
        EXPECT_TRUE(LoggedWithPrefix("fail to chdir, errno = 2, No such file or directory"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    updater, MainDirTask,
    testing::Values(DirTaskCase{"BiosAfterX", {"-x", "-b", "/tmp/biosdir"}, false},
                    DirTaskCase{"BiosFirst", {"-b", "/tmp/biosdir"}, true},
                    DirTaskCase{"BiosMissingDir", {"-b", "/tmp/nodir"}, false},
                    DirTaskCase{"FactoryAfterX", {"-x", "-f", "/tmp/biosdir"}, false},
                    DirTaskCase{"FactoryFirst", {"-f", "/tmp/biosdir"}, true},
                    DirTaskCase{"BiosGlued", {"-b/tmp/biosdir"}, false}),
    [](const testing::TestParamInfo<DirTaskCase> &tp) { return std::string(tp.param.name); });

TEST(Main, UpdateLogLinesStartWithTimeAndTab) {
    VELS_REQUIRE_SANDBOX();
    ASSERT_EQ(RunUpdater(VELS_UPDATER_BIN, {"-h"}), 0);
    auto lines = ReadLines(kUpdateLog);
    // Even a run that just prints the help writes one line to the update log. The ASSERT also
    // guards lines[0] below.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(StartsWithTimeStamp(lines[0])) << lines[0];
    EXPECT_EQ(lines[0].substr(20), "Start of the update...");
}

TEST(RunDiskVersionCheck, OnAnInstalledSystemIsRefused) {
    VELS_REQUIRE_SANDBOX();
    MarkInstalledSystem();
    EXPECT_EQ(RunUpdater(VELS_UPDATER_BIN, {"-d", "/volume1"}), 255);
    // The 0 is the network-install flag, off because "/initrd" exists. Only the start of the
    // message is given, which LoggedWithPrefix allows.
    EXPECT_TRUE(LoggedWithPrefix("Bad parameters: is network install: 0"));
}

struct UpdateDirCase {
    const char *name;
    // The update directory is derived from this word: "/tmp/unpacked/updater" gives
    // "/tmp/unpacked", "/updater" gives "/", and "updater", having no slash, gives "upd@te" under
    // the volume.
    const char *argv0;
    const char *dir; // the directory the run must enter
};

[[maybe_unused]] void PrintTo(const UpdateDirCase &c, std::ostream *os) {
    *os << c.name;
}

class RunFullUpdateUpdateDir : public testing::TestWithParam<UpdateDirCase> {};

TEST_P(RunFullUpdateUpdateDir, IsTheProgramsDirectoryOrUpdateUnderTheVolume) {
    VELS_REQUIRE_SANDBOX();
    MarkInstalledSystem();
    MkdirP(kVolume);
    // The recording tool is placed in the expected directory alone, so a run that entered another
    // one would leave no record.
    MakeUpdateDir(GetParam().dir);
    EXPECT_EQ(RunUpdater(GetParam().argv0, {"-g", "-v", kVolume}), 0);
    ASSERT_TRUE(FileExists(kManutilRecord));
    // The tool gets the update directory first and the volume second; for the root directory the
    // record reads "/ /volume9".
    EXPECT_EQ(ReadFile(kManutilRecord), std::string(GetParam().dir) + " " + kVolume + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    updater, RunFullUpdateUpdateDir,
    testing::Values(UpdateDirCase{"NoSlash", "updater", "/volume9/upd@te"},
                    UpdateDirCase{"WithSlash", "/tmp/unpacked/updater", "/tmp/unpacked"},
                    // A program in the root directory runs from "/", not from an empty path.
                    UpdateDirCase{"RootDir", "/updater", "/"}),
    [](const testing::TestParamInfo<UpdateDirCase> &tp) { return std::string(tp.param.name); });

TEST(RunFullUpdate, MissingUpdateDirTakesTheFailureEnding) {
    VELS_REQUIRE_SANDBOX();
    MarkInstalledSystem();
    // The volume exists, so the option check passes, but "upd@te" under it does not. The run fails
    // later, on entering that directory, and ends with 3 instead of 255.
    MkdirP(kVolume);
    EXPECT_EQ(RunUpdater("updater", {"-g", "-v", kVolume}), 3);
    EXPECT_EQ(ReadFile(kProgress), "A:-3:      ");
    auto lines = ReadLines(kUpdateLog);
    ASSERT_FALSE(lines.empty());
    // The tab shows that the message follows the time stamp directly. The 3 is the updater's own
    // code, equal to the exit status, while the system's errno for the failed chdir is the 2 in
    // the syslog line below.
    EXPECT_NE(lines.back().find("\tFailed to accomplish the update! (errno = 3)"),
              std::string::npos);
    EXPECT_TRUE(LoggedWithPrefix("fail to chdir, errno = 2, No such file or directory"));
    EXPECT_TRUE(LoggedWithPrefix("Failed to accomplish the update! (errno = 3)"));
}

// A volume path of the 31 bytes the record holds is taken whole.
TEST(Main, VolumePathOfThirtyOneBytesIsTakenWhole) {
    VELS_REQUIRE_SANDBOX();
    MarkInstalledSystem();
    const std::string dir = std::string(kLongestVolume) + "/upd@te";
    // Making the update directory makes the volume above it as well, so -v finds an existing path.
    MakeUpdateDir(dir);
    EXPECT_EQ(RunUpdater("updater", {"-g", "-v", kLongestVolume}), 0);
    // The volume appears twice in the record, once inside the directory and once alone, so a path
    // cut short in either use would show.
    EXPECT_EQ(ReadFile(kManutilRecord), dir + " " + kLongestVolume + "\n");
}

struct EndingCase {
    const char *name;
    std::vector<std::string> args;
    // The final letter depends on -s: "R" without it, "S" with it. The number is 0 in both, where
    // failures show a negative one.
    const char *progress;
};

[[maybe_unused]] void PrintTo(const EndingCase &c, std::ostream *os) {
    *os << c.name;
}

class RunFullUpdateSuccessEnding : public testing::TestWithParam<EndingCase> {};

TEST_P(RunFullUpdateSuccessEnding, WritesTheFinalLetterAndCongratulates) {
    VELS_REQUIRE_SANDBOX();
    MarkInstalledSystem();
    MakeUpdateDir("/volume9/upd@te");
    // Left here for the run to remove: a successful ending must not leave "velsb@ckup" on the
    // volume.
    MkdirP("/volume9/velsb@ckup");
    EXPECT_EQ(RunUpdater("updater", GetParam().args), 0);
    EXPECT_EQ(ReadFile(kProgress), GetParam().progress);
    EXPECT_FALSE(FileExists("/volume9/velsb@ckup"));
    auto lines = ReadLines(kUpdateLog);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("\tCongratulations!! The update has been completed!! Do "
                                "configupdate when next bootup."),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    updater, RunFullUpdateSuccessEnding,
    testing::Values(EndingCase{"R", {"-g", "-v", "/volume9"}, "R:0:        "},
                    EndingCase{"S", {"-g", "-s", "-v", "/volume9"}, "S:0:        "}),
    [](const testing::TestParamInfo<EndingCase> &tp) { return std::string(tp.param.name); });

struct ModeCase {
    const char *name;
    bool installed; // "/initrd" present
    std::vector<std::string> args;
    bool fullUpdate;
};

[[maybe_unused]] void PrintTo(const ModeCase &c, std::ostream *os) {
    *os << c.name;
}

class MainNetworkInstall : public testing::TestWithParam<ModeCase> {};

// Without "/initrd" the pre-check and the hooks are not run: the full update is.
TEST_P(MainNetworkInstall, IgnoresPrecheckAndHooks) {
    VELS_REQUIRE_SANDBOX();
    if (GetParam().installed)
        MarkInstalledSystem();
    // The update directory is there in every case, so a missing record means the full update was
    // not started, not that it failed to find its tool.
    MakeUpdateDir("/volume9/upd@te");
    // The exit status is ignored on purpose: the test asks only which task was chosen, and the
    // record answers that.
    RunUpdater("updater", GetParam().args);
    EXPECT_EQ(FileExists(kManutilRecord), GetParam().fullUpdate);
}

INSTANTIATE_TEST_SUITE_P(
    updater, MainNetworkInstall,
    testing::Values(
        ModeCase{"PreHookInstalled", true, {"-g", "-v", "/volume9", "-k", "pre"}, false},
        ModeCase{"PreHookNetwork", false, {"-g", "-v", "/volume9", "-k", "pre"}, true},
        ModeCase{"PostHookNetwork", false, {"-g", "-v", "/volume9", "-k", "post"}, true},
        ModeCase{"PrecheckInstalled", true, {"-g", "-v", "/volume9", "-p"}, false},
        ModeCase{"PrecheckNetwork", false, {"-g", "-v", "/volume9", "-p"}, true}),
    [](const testing::TestParamInfo<ModeCase> &tp) { return std::string(tp.param.name); });

struct ReasonCase {
    const char *name;
    const char *build;
    bool reset;
};

[[maybe_unused]] void PrintTo(const ReasonCase &c, std::ostream *os) {
    *os << c.name;
}

class ResetUpgradeReasons : public testing::TestWithParam<ReasonCase> {};

// A failed update from build 7135 takes "vxo-upgrade" out of the package services' reasons.
TEST_P(ResetUpgradeReasons, ResetOnlyOnBuild7135AndOnlyForPackages) {
    VELS_REQUIRE_SANDBOX();
    MarkInstalledSystem();
    vels::test::WriteSettings("/etc.defaults/VERSION", {{"buildnumber", GetParam().build}});
    const std::string runtime = R"({ "custom": [ "vxo-upgrade", "keep" ] })";
    // Both services start with the same reasons and differ only in "is_package", so a different
    // outcome can come from nothing else.
    for (const char *service : {"pkgsvc", "syssvc"}) {
        bool package = std::string(service) == "pkgsvc";
        WriteFile(
            std::string("/usr/vels/etc/velsservice.d/") + service + ".cfg",
            std::string(
                R"({ "auto_start": "yes", "init_job_map": { "upstart": [ "job" ] }, "is_package": ")") +
                (package ? "yes" : "no") + "\" }");
        WriteFile(std::string("/run/velsservice/service/") + service + ".cfg", runtime);
    }
    // No "upd@te" is made under the volume, which makes the run fail with 3; the reasons are reset
    // on the failure path.
    MkdirP(kVolume);
    EXPECT_EQ(RunUpdater("updater", {"-g", "-v", kVolume}), 3);
    std::string pkg = ReadFile("/run/velsservice/service/pkgsvc.cfg");
    // Passes when the reason is gone exactly if the case expects a reset. The text is searched and
    // not compared whole, so the layout of a rewritten file is left open.
    EXPECT_EQ(pkg.find("vxo-upgrade") == std::string::npos, GetParam().reset) << pkg;
    EXPECT_NE(pkg.find("keep"), std::string::npos) << pkg;
    // A service that is no package must keep its file byte for byte, on build 7135 too.
    EXPECT_EQ(ReadFile("/run/velsservice/service/syssvc.cfg"), runtime);
}

INSTANTIATE_TEST_SUITE_P(updater, ResetUpgradeReasons,
                         testing::Values(ReasonCase{"Build7135", "7135", true},
                                         ReasonCase{"Build7136", "7136", false}),
                         [](const testing::TestParamInfo<ReasonCase> &tp) {
                             return std::string(tp.param.name);
                         });

struct SasToolCase {
    const char *name;
    bool volume;  // the volume directory stays there during the run
    bool oldCopy; // and holds an older copy of the tool, with a file the new one lacks
    bool copied;
};

[[maybe_unused]] void PrintTo(const SasToolCase &c, std::ostream *os) {
    *os << c.name;
}

class RunFullUpdateSmallUpdateSasTool : public testing::TestWithParam<SasToolCase> {};

// The post-action of a small update puts the update's "sas_fw_upgrade_tool" in place of the
// volume's copy; a copy that fails is logged with its shell line, as the shell helper logs it,
// and the run still succeeds.
TEST_P(RunFullUpdateSmallUpdateSasTool, ReplacesTheVolumesCopy) {
    VELS_REQUIRE_SANDBOX();
    const SasToolCase &c = GetParam();
    MarkInstalledSystem();
    vels::test::WriteSettings("/etc.defaults/velsinfo.conf", {{"unique", "vels_x86_demo"}});
    vels::test::WriteSettings("/etc.defaults/VERSION", {{"majorversion", "7"},
                                                        {"minorversion", "1"},
                                                        {"buildphase", "0"},
                                                        {"buildnumber", "42661"}});
    const std::string dir = "/tmp/unpacked";
    MakeUpdateDir(dir);
    vels::test::WriteSettings(dir + "/VERSION", {{"unique", "vels_x86_demo"}});
    WriteFile(dir + "/sas_fw_upgrade_tool/tool", "new");
    const std::string copy = std::string(kVolume) + "/sas_fw_upgrade_tool";
    MkdirP(kVolume);
    // The volume can't simply be left out from the start: -r would then be refused with 255 before
    // any update began. This script replaces the recording tool written by MakeUpdateDir.
    if (!c.volume) // taken away by the update's own tool, after the options were checked
        WriteFile(dir + "/updater_manutil", std::string("#!/bin/sh\nrm -rf ") + kVolume + "\n",
                  0755);
    // The file "stale" tells replacing from merging: copying over the old directory would leave it
    // behind.
    if (c.oldCopy)
        WriteFile(copy + "/stale", "old");

    // The slash in argv[0] makes "/tmp/unpacked" the update directory, so the update's files do
    // not depend on the volume that one case deletes.
    EXPECT_EQ(RunUpdater(dir + "/updater", {"-g", "-r", kVolume}), 0);

    // Both log checks below need this exact text, spaces and options included, so it must change
    // together with the command the updater builds.
    const std::string shown = "/bin/cp -rf /tmp/unpacked/sas_fw_upgrade_tool " + copy;
    EXPECT_EQ(FileExists(copy + "/tool") && ReadFile(copy + "/tool") == "new", c.copied);
    EXPECT_FALSE(FileExists(copy + "/stale"));
    // cp -r puts its source inside a destination directory that already exists, so an old copy
    // that was not removed first would end up holding a second "sas_fw_upgrade_tool".
    EXPECT_FALSE(FileExists(copy + "/sas_fw_upgrade_tool")); // not copied into the old one
    // cp ends with 1 because the volume it should write into is gone. Two lines are expected for
    // that one failure: the shell helper's own and, below, one ending in "fail.".
    EXPECT_EQ(LoggedAsExecuteFailure(shown, 1), !c.copied);
    EXPECT_EQ(LoggedWithPrefix(shown + " fail."), !c.copied);
}

INSTANTIATE_TEST_SUITE_P(updater, RunFullUpdateSmallUpdateSasTool,
                         testing::Values(SasToolCase{"NoCopyYet", true, false, true},
                                         SasToolCase{"OldCopyReplaced", true, true, true},
                                         SasToolCase{"NoVolume", false, false, false}),
                         [](const testing::TestParamInfo<SasToolCase> &tp) {
                             return std::string(tp.param.name);
                         });

struct DumpCase {
    const char *name;
    // The limit itself is tested from both sides: 5873 still dumps, 5874 no longer does.
    const char *build;         // the running system's build number
    // The script may be called "S20pgsql.sh" or plain "pgsql.sh"; whichever is present must be the
    // one started and stopped.
    const char *serviceScript; // the database service script the unit has
    bool dumped;
};

[[maybe_unused]] void PrintTo(const DumpCase &c, std::ostream *os) {
    *os << c.name;
}

class RunFullUpdateDatabaseDump : public testing::TestWithParam<DumpCase> {};

// Systems up to build 5873 get their database dumped by the post-action's script, which is
// removed again in every case.
TEST_P(RunFullUpdateDatabaseDump, OnlyOldBuildsDumpTheirDatabase) {
    VELS_REQUIRE_SANDBOX();
    const DumpCase &c = GetParam();
    MarkInstalledSystem();
    MakeUpdateDir("/volume9/upd@te");
    vels::test::WriteSettings("/etc.defaults/VERSION", {{"buildnumber", c.build}});
    MkdirP("/var/services/pgsql");
    const std::string script = std::string("/usr/vels/etc.defaults/rc.sysv/") + c.serviceScript;
    InstallStandin("recorder", script);
    InstallStandin("recorder", "/usr/bin/pg_dumpall");

    EXPECT_EQ(RunUpdater("updater", {"-g", "-v", kVolume}), 0);

    // Each call becomes one list of words, its name first and then its arguments, which lets a
    // single comparison check names, arguments and order together.
    std::vector<std::vector<std::string>> calls;
    for (const StandinCall &call : StandinCalls()) {
        std::vector<std::string> words{call.name};
        words.insert(words.end(), call.args.begin(), call.args.end());
        calls.push_back(words);
    }
    using Calls = std::vector<std::vector<std::string>>;
    // The service has to be started before the dump and stopped after it. For newer builds the
    // empty list demands that neither program is called even once.
    const Calls expected = c.dumped ? Calls{{c.serviceScript, "start"},
                                            {"pg_dumpall", "-U", "postgres", "--disable-triggers",
                                             "-f", "/var/services/pgsql/pgsql-32bit.sql"},
                                            {c.serviceScript, "stop"}}
                                    : Calls{};
    EXPECT_EQ(calls, expected);
    // Checked for the build without a dump as well, so the temporary script must not remain there
    // either.
    EXPECT_FALSE(FileExists("/tmp/.@DDPGDUMP.sh"));
    EXPECT_FALSE(LoggedWithPrefix("Failed to dump pgsql database."));
}

INSTANTIATE_TEST_SUITE_P(
    updater, RunFullUpdateDatabaseDump,
    testing::Values(DumpCase{"Build5873", "5873", "S20pgsql.sh", true},
                    DumpCase{"Build5873PlainServiceScript", "5873", "pgsql.sh", true},
                    DumpCase{"Build5874", "5874", "S20pgsql.sh", false}),
    [](const testing::TestParamInfo<DumpCase> &tp) { return std::string(tp.param.name); });

} // namespace
