// The VM-cluster checks against real files and stand-ins of the package's tools.
#include <velsha/vqx.h>

#include "cluster/vqx_fixture.h"
#include "support/files.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/standins.h"
#include "support/syslog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vels::test;
using namespace vels::test::vqx;

namespace {

using Calls = std::vector<std::string>;

struct CheckCase {
    const char *name;
    const char *build; // null: no VERSION file
    bool force;
    bool upgrading;
    bool tool;
    int clusterSize;
    int allStopped;
    int prepareStatus; // of "--vxo-upgrade-prepare"
    int hard;
    int soft;
    int prepare;
    Calls hardCalls;
};

const CheckCase kChecks[] = {
    {"compatible", "23527", false, false, true, 3, 2, 0, 0, 0, 0, {}},
    {"newer build", "23600", false, false, true, 3, 2, 0, 0, 0, 0, {}},
    {"upgrading", "23526", false, true, true, 3, 2, 0, 0, 0, 1, {}},
    {"single host", "23526", false, false, true, 1, 2, 0, 0, 0, 0, {"--cluster-size"}},
    {"guests running",
     "23526",
     false,
     false,
     true,
     3,
     2,
     0,
     2,
     1,
     0,
     {"--cluster-size", "--is-all-vm-stop-in-cluster"}},
    {"not healthy",
     "23526",
     false,
     false,
     true,
     3,
     1,
     0,
     1,
     1,
     0,
     {"--cluster-size", "--is-all-vm-stop-in-cluster"}},
    {"all stopped",
     "23526",
     false,
     false,
     true,
     3,
     0,
     0,
     0,
     1,
     0,
     {"--cluster-size", "--is-all-vm-stop-in-cluster"}},
    {"old package vm stop",
     "23526",
     false,
     false,
     true,
     3,
     255,
     0,
     0,
     1,
     0,
     {"--cluster-size", "--is-all-vm-stop-in-cluster"}},
    {"unknown vm stop",
     "23526",
     false,
     false,
     true,
     3,
     9,
     0,
     -1,
     1,
     0,
     {"--cluster-size", "--is-all-vm-stop-in-cluster"}},
    {"old package size", "23526", false, false, true, 255, 2, 0, 0, -1, 0, {"--cluster-size"}},
    {"size failed", "23526", false, false, true, 0, 2, 0, -1, 1, -1, {"--cluster-size"}},
    {"no tool", "23526", false, false, false, 3, 2, 0, -1, -1, 4, {}},
    {"prepare status 3",
     "23526",
     false,
     false,
     true,
     3,
     0,
     3,
     0,
     1,
     3,
     {"--cluster-size", "--is-all-vm-stop-in-cluster"}},
    {"prepare status 2",
     "23526",
     false,
     false,
     true,
     3,
     0,
     2,
     0,
     1,
     2,
     {"--cluster-size", "--is-all-vm-stop-in-cluster"}},
    {"forced",
     "23527",
     true,
     false,
     true,
     3,
     2,
     0,
     2,
     1,
     0,
     {"--cluster-size", "--is-all-vm-stop-in-cluster"}},
    {"no version", nullptr, false, false, true, 3, 2, 0, -1, -1, -1, {}},
};

void Arrange(const CheckCase &c) {
    unlink(kVersion.c_str());
    unlink(kForce.c_str());
    unlink(kUpgrading.c_str());
    unlink(kTool.c_str());
    unlink(kStandinLog);
    if (c.build != nullptr)
        WriteVersion(c.build);
    if (c.force)
        WriteFile(kForce, "");
    if (c.upgrading)
        WriteFile(kUpgrading, "");
    if (c.tool)
        InstallScripted(kTool, {{"--cluster-size", c.clusterSize},
                                {"--is-all-vm-stop-in-cluster", c.allStopped},
                                {"--vxo-upgrade-prepare", c.prepareStatus}});
}

TEST(VQXUpgradePreHardCheck, Table) {
    VELS_REQUIRE_SANDBOX();
    for (const CheckCase &c : kChecks) {
        SCOPED_TRACE(c.name);
        Arrange(c);
        EXPECT_EQ(VQXUpgradePreHardCheck(), c.hard);
        EXPECT_EQ(CallArgs("velsvqxtool"), c.hardCalls);
    }
}

TEST(VQXUpgradePreSoftCheck, Table) {
    VELS_REQUIRE_SANDBOX();
    for (const CheckCase &c : kChecks) {
        SCOPED_TRACE(c.name);
        Arrange(c);
        EXPECT_EQ(VQXUpgradePreSoftCheck(), c.soft);
    }
}

TEST(VQXUpgradePrepare, Table) {
    VELS_REQUIRE_SANDBOX();
    for (const CheckCase &c : kChecks) {
        SCOPED_TRACE(c.name);
        Arrange(c);
        EXPECT_EQ(VQXUpgradePrepare(), c.prepare);
    }
}

// A tool that is there but cannot be started is no "package too old": the blocking check must
// not pass on it.
TEST(VQXUpgradePreHardCheck, ToolThatCannotRunIsNoOldPackage) {
    VELS_REQUIRE_SANDBOX();
    WriteVersion("23526");
    WriteFile(kTool, "#!/nonexistent/interpreter\n", 0755);
    EXPECT_EQ(VQXUpgradePreHardCheck(), -1);
    EXPECT_TRUE(SyslogContains("Unknown error -1 during precheck vm stop"));
    EXPECT_FALSE(SyslogContains("Old package version"));
    // The same tool really exiting 255 is the old package.
    InstallScripted(kTool, {{"*", 255}});
    EXPECT_EQ(VQXUpgradePreHardCheck(), 0);
    EXPECT_TRUE(SyslogContains("Old package version, skip check cluster size"));
}

// The force marker lies in /tmp: another user's file forces nothing.
TEST(VQXUpgradePreHardCheck, ForceMarkerOnlyAsRootsFile) {
    VELS_REQUIRE_SANDBOX();
    WriteVersion("23527");
    InstallScripted(kTool, {{"--cluster-size", 3}, {"--is-all-vm-stop-in-cluster", 2}});
    WriteFile(kForce, "");
    ASSERT_EQ(chown(kForce.c_str(), 1000, 1000), 0);
    EXPECT_EQ(VQXUpgradePreHardCheck(), 0);
    EXPECT_EQ(CallArgs("velsvqxtool"), Calls{});
    unlink(kForce.c_str());
    WriteFile("/var/lib/force", "");
    ASSERT_EQ(symlink("/var/lib/force", kForce.c_str()), 0);
    EXPECT_EQ(VQXUpgradePreHardCheck(), 0);
    unlink(kForce.c_str());
    WriteFile(kForce, "");
    EXPECT_EQ(VQXUpgradePreHardCheck(), 2);
}

TEST(VQXUpgradePrepare, ProgramsInOrder) {
    VELS_REQUIRE_SANDBOX();
    WriteVersion("23526");
    InstallScripted(kTool, {{"--cluster-size", 3}, {"*", 0}});
    InstallScripted(kPreparePackage, {{"*", 5}});
    EXPECT_EQ(VQXUpgradePrepare(), 5);
    EXPECT_EQ(CallArgs("velsvqxupgradeprepare"), Calls{""});
    EXPECT_TRUE(SyslogContains("Cluster has 3 member, need to do upgrade prepare"));
    EXPECT_TRUE(SyslogContains("VQX upgrade prepare result[5]"));
    // The system's own program comes first.
    InstallScripted(kPrepareSystem, {{"*", 0}});
    unlink(kStandinLog);
    WriteFile(kPreparePackage, "#!/bin/sh\necho wrong >>/tmp/wrong\nexit 9\n", 0755);
    EXPECT_EQ(VQXUpgradePrepare(), 0);
    EXPECT_FALSE(FileExists("/tmp/wrong"));
    EXPECT_TRUE(SyslogContains("VQX upgrade prepare success"));
    EXPECT_EQ(CallArgs("velsvqxtool"), Calls{"--cluster-size"});
}

TEST(VQXUpgradePrepare, NothingToRun) {
    VELS_REQUIRE_SANDBOX();
    WriteVersion("23000");
    EXPECT_EQ(VQXUpgradePrepare(), 4);
    EXPECT_TRUE(SyslogContains("Failed to find upgrade prepare binary"));
    EXPECT_TRUE(SyslogContains("VQX upgrade prepare failed"));
}

TEST(VQXUpgradePrepare, CompatibleShutsGuestsDown) {
    VELS_REQUIRE_SANDBOX();
    WriteVersion("23527");
    InstallScripted(kGuest, {{"-S", 1}});
    EXPECT_EQ(VQXUpgradePrepare(), 0);
    EXPECT_EQ(CallArgs("velsvqxguest"), Calls{"-S"});
    EXPECT_TRUE(SyslogContains("New version VXO is compatible with current cluster"));
    EXPECT_TRUE(SyslogContains("Start to shutdown guests before upgrading"));
    // A guest tool that cannot run changes nothing of the result.
    WriteFile(kGuest, "#!/nonexistent/interpreter\n", 0755);
    EXPECT_EQ(VQXUpgradePrepare(), 0);
    EXPECT_TRUE(SyslogContains("Failed to shutdown guests before upgrading"));
    unlink(kGuest.c_str());
    EXPECT_EQ(VQXUpgradePrepare(), 0);
    EXPECT_TRUE(SyslogContains("Failed to exec " + kGuest + ", file not exist"));
}

TEST(VQXUpgradePrepareRollback, RunsTheTool) {
    VELS_REQUIRE_SANDBOX();
    EXPECT_EQ(VQXUpgradePrepareRollback(), -1);
    EXPECT_TRUE(SyslogContains("Failed to exec " + kTool + ", file not exist"));
    InstallScripted(kTool, {{"*", 7}});
    EXPECT_EQ(VQXUpgradePrepareRollback(), 0);
    EXPECT_EQ(CallArgs("velsvqxtool"), Calls{"--vxo-upgrade-prepare-rollback"});
    EXPECT_TRUE(SyslogContains("VQX upgrade prepare rollback result[7]"));
    WriteFile(kTool, "#!/nonexistent/interpreter\n", 0755);
    EXPECT_EQ(VQXUpgradePrepareRollback(), -1);
    EXPECT_TRUE(SyslogContains("VQX upgrade prepare rollback failed"));
}

// The package's tools run as every tool of the system does: nice 0, only PATH in the
// environment, "/dev/null" as standard input, a session of their own, "/" as working directory.
TEST(VQXUpgradePrepareRollback, ToolRunsWithTheUsualForkOptions) {
    VELS_REQUIRE_SANDBOX();
    WriteFile(kTool,
              "#!/bin/sh\n"
              "set -- $(cat /proc/$$/stat)\n"
              "{ echo \"pid=$1 sid=$6 nice=${19}\"; pwd; echo \"leak=${VQX_LEAK-unset}\";\n"
              "  echo \"path=${PATH:+set}\"; readlink /proc/$$/fd/0; } >/tmp/vqx-child\n",
              0755);
    ASSERT_EQ(setenv("VQX_LEAK", "1", 1), 0);
    const int nice = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(setpriority(PRIO_PROCESS, 0, nice + 3), 0);
    EXPECT_EQ(VQXUpgradePrepareRollback(), 0);
    setpriority(PRIO_PROCESS, 0, nice);
    unsetenv("VQX_LEAK");
    const std::string out = ReadFile("/tmp/vqx-child");
    int pid = 0, sid = 0, childNice = 99;
    ASSERT_EQ(sscanf(out.c_str(), "pid=%d sid=%d nice=%d", &pid, &sid, &childNice), 3) << out;
    EXPECT_EQ(sid, pid);
    EXPECT_EQ(childNice, 0);
    EXPECT_NE(out.find("\n/\nleak=unset\npath=set\n/dev/null\n"), std::string::npos) << out;
}

TEST(VQXGetCompatibleRecord, OverrideFile) {
    VELS_REQUIRE_SANDBOX();
    const struct {
        const char *name;
        const char *content; // null: no file
        bool others;         // owned by another user
        int build;
        int smallFix;
    } cases[] = {
        {"none", nullptr, false, 23527, 0},
        {"both", "vernum_compatible=\"30000\"\ncritnum_compatible=\"4\"\n", false, 30000, 4},
        {"only build", "vernum_compatible=\"30000\"\n", false, 23527, 0},
        {"empty fix", "vernum_compatible=\"30000\"\ncritnum_compatible=\"\"\n", false, 23527, 0},
        {"not root's", "vernum_compatible=\"30000\"\ncritnum_compatible=\"4\"\n", true, 23527, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        unlink(kOverride.c_str());
        if (c.content != nullptr)
            WriteFile(kOverride, c.content);
        if (c.others) {
            ASSERT_EQ(chown(kOverride.c_str(), 1000, 1000), 0);
        }
        int build = -1, fix = -1;
        EXPECT_EQ(VQXGetCompatibleRecord(&build, &fix), 0);
        EXPECT_EQ(build, c.build);
        EXPECT_EQ(fix, c.smallFix);
    }
    // Nor through a link.
    unlink(kOverride.c_str());
    WriteFile("/var/lib/record", "vernum_compatible=\"30000\"\ncritnum_compatible=\"4\"\n");
    ASSERT_EQ(symlink("/var/lib/record", kOverride.c_str()), 0);
    int build, fix;
    EXPECT_EQ(VQXGetCompatibleRecord(&build, &fix), 0);
    EXPECT_EQ(build, 23527);
    EXPECT_EQ(VQXGetCompatibleRecord(nullptr, &fix), -1);
    EXPECT_TRUE(SyslogContains("error parameter"));
}

TEST(VQXCheckCompatibleVersion, Versions) {
    VELS_REQUIRE_SANDBOX();
    const struct {
        const char *build;
        const char *smallFix; // "" : no key
        const char *record;   // override "build:fix", null for the built-in one
        int expected;
    } cases[] = {
        {"23527", "0", nullptr, 0},   {"23526", "0", nullptr, 2},   {"23528", "0", nullptr, 0},
        {"23527", "", nullptr, 0},    {"30000", "3", "30000:4", 2}, {"30000", "4", "30000:4", 0},
        {"30001", "0", "30000:4", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.build) + "/" + c.smallFix);
        WriteVersion(c.build, c.smallFix);
        unlink(kOverride.c_str());
        if (c.record != nullptr) {
            const std::string r = c.record;
            WriteSettings(kOverride, {{"vernum_compatible", r.substr(0, r.find(':'))},
                                      {"critnum_compatible", r.substr(r.find(':') + 1)}});
        }
        EXPECT_EQ(VQXCheckCompatibleVersion(), c.expected);
    }
    unlink(kVersion.c_str());
    EXPECT_EQ(VQXCheckCompatibleVersion(), 1);
    EXPECT_TRUE(SyslogContains("Get buildnumber fail[0x"));
}

TEST(VQXGetVXOVersion, Keys) {
    VELS_REQUIRE_SANDBOX();
    WriteVersion("42661", "");
    int build = -1, fix = -1;
    EXPECT_EQ(VQXGetVXOVersion(&build, &fix), 0);
    EXPECT_EQ(build, 42661);
    EXPECT_EQ(fix, 0);
    EXPECT_TRUE(SyslogContains("Get smallfixnumber fail[0x"));
    WriteVersion("42661", "7");
    EXPECT_EQ(VQXGetVXOVersion(&build, &fix), 0);
    EXPECT_EQ(fix, 7);
    EXPECT_EQ(VQXGetVXOVersion(&build, nullptr), -1);
}

TEST(VQXIsRunning, Setting) {
    VELS_REQUIRE_SANDBOX();
    EXPECT_EQ(VQXIsRunning(), 0);
    WriteSettings(kInfo, {{"runvqx", "yes"}});
    EXPECT_EQ(VQXIsRunning(), 1);
    WriteSettings(kInfo, {{"runvqx", "no"}});
    EXPECT_EQ(VQXIsRunning(), 0);
    EXPECT_EQ(VQXIsIncompatibleUpgrading(), 0);
    WriteFile(kUpgrading, "");
    EXPECT_EQ(VQXIsIncompatibleUpgrading(), 1);
    unlink(kUpgrading.c_str());
    ASSERT_EQ(mkdir(kUpgrading.c_str(), 0755), 0);
    EXPECT_EQ(VQXIsIncompatibleUpgrading(), 0);
}

// A host outside the VM cluster has no info file: "not running", and no failure in the log. A
// file that is there but cannot be read is still logged as a failure.
struct InfoCase {
    const char *name;
    bool dir;            // the info file's directory is there
    const char *link;    // kInfo is a link to this; null: no link
    const char *content; // kInfo is a file with this; null: no file
    bool directory;      // kInfo is a directory
    bool logged;
};

const InfoCase kInfoCases[] = {
    {"no info directory", false, nullptr, nullptr, false, false},
    {"no info file", true, nullptr, nullptr, false, false},
    {"no runvqx key", true, nullptr, "other=yes\n", false, false},
    {"link to nothing", true, "/nonexistent/vqxinfo.conf", nullptr, false, true},
    {"directory in its place", true, nullptr, nullptr, true, true},
};

size_t LinesWith(const std::string &text) {
    size_t n = 0;
    for (const std::string &line : SyslogLines())
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

TEST(VQXIsRunning, AbsentInfoIsNoFailure) {
    VELS_REQUIRE_SANDBOX();
    const std::string failure = "VLIBCFileGetKeyValue(runvqx) failed";
    for (const InfoCase &c : kInfoCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = kInfo.substr(0, kInfo.rfind('/'));
        ASSERT_EQ(RunProgram({"rm", "-rf", dir}).status, 0);
        if (c.dir)
            MkdirP(dir);
        if (c.link != nullptr) {
            ASSERT_EQ(symlink(c.link, kInfo.c_str()), 0);
        }
        if (c.content != nullptr)
            WriteFile(kInfo, c.content);
        if (c.directory)
            MkdirP(kInfo);
        const size_t before = LinesWith(failure);
        EXPECT_EQ(VQXIsRunning(), 0);
        EXPECT_EQ(LinesWith(failure), before + (c.logged ? 1 : 0));
    }
}

// A caller running with another user's effective ids (its saved ids root's, its group ids all
// the other user's) gets root for the test and its own ids back afterwards: the user must be
// raised before the group, or the group change is refused.
TEST(VQXIsRunning, RootSectionFromAnotherUser) {
    VELS_REQUIRE_SANDBOX();
    WriteSettings(kInfo, {{"runvqx", "yes"}}, 0600);
    pid_t pid = fork();
    if (pid == 0) {
        if (setresgid(1000, 1000, 1000) != 0 || setresuid(-1, 1000, -1) != 0)
            _exit(10);
        const int r = VQXIsRunning();
        if (geteuid() != 1000 || getegid() != 1000)
            _exit(11);
        _exit(r);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(SyslogContains("WARNING: setresuid(-1, 0, -1)"));
    EXPECT_TRUE(SyslogContains("WARNING: setresgid(-1, 0, -1)"));
    EXPECT_FALSE(SyslogContains("ERROR: set"));
    EXPECT_FALSE(SyslogContains("CriticalSection"));
}

} // namespace
