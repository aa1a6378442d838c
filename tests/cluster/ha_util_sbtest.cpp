// The HA library's utilities against real files: running state, host names, resource locks,
// priority, serial number and safe mode.
#include <velsha/ha.h>
#include <velsha/ha_conf.h>

#include <vlibc/error.h>

#include "cluster/ha_fixture.h"
#include "support/files.h"
#include "support/kernel.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

using namespace vels::test;
using namespace vels::test::ha;

namespace {

// Places markers, settings, locks and kernel files where the HA library's helpers look, then
// checks return values, buffers, error codes and log lines. The running state comes first because
// role, safe mode and the priority check all answer 0 until HA counts as running. HAIsRunning can
// itself leave a marker that decides later calls, so tests unlink it between steps. Work that
// would disturb the test process, such as changing priorities or holding a lock, is done in child
// processes. One of these is this same program started again and ended by a constructor before any
// test runs.
const std::string kDefaults = "/etc.defaults/velsinfo.conf";
const std::string kRuntime = "/etc/velsinfo.conf";

// One starting state for HAIsRunning with its expected outcome. A null setting leaves out the
// whole settings file, which is a different case from a setting that says "no".
struct RunningCase {
    const char *name;
    bool running;        // "/tmp/.ha.running" as root's file
    bool notRunning;     // "/tmp/.ha.not.running" as root's file
    const char *support; // "support_ha" (null: absent)
    const char *runha;   // "runha" (null: absent)
    int expected;
    bool markerAfter; // "/tmp/.ha.not.running" exists afterwards
};

TEST(HALog, LevelsAsPriorities) {
    VELS_REQUIRE_SANDBOX();
    const struct {
        int priority;
        const char *word;
    } cases[] = {
        {LOG_ERR, "ERROR"}, {LOG_WARNING, "WARN"}, {LOG_NOTICE, "NOTICE"},
        {LOG_INFO, "INFO"}, {LOG_DEBUG, "DEBUG"},
    };
    for (const auto &c : cases) {
        HALog(c.priority, "[HA-%s] %s:%d: level %s", c.word, "ha.cc", 12, c.word);
        // The user facility (8) with the level's priority.
        const std::string tag = "<" + std::to_string(8 + c.priority) + ">";
        EXPECT_TRUE(
            SyslogContainsInOrder({tag, std::string("[HA-") + c.word + "] ha.cc:12: level "}))
            << c.word;
    }
    // The %m in the next message is replaced by the text of the current errno, so errno must be
    // set directly before the call.
    errno = ENOENT;
    HALog(LOG_ERR, "[HA-%s] %s:%d: errno %m", "ERROR", "ha.cc", 13);
    EXPECT_TRUE(SyslogContains(std::string("errno ") + strerror(ENOENT)));
}

// Each message names the source the cluster's log readers know for its family.
TEST(HALog, SourceNamesOfTheFamilies) {
    VELS_REQUIRE_SANDBOX();
    // Each case triggers one message through the simplest failing call of its family. The lambdas
    // capture nothing, which is what lets them be stored as plain function pointers.
    const struct {
        const char *source;
        const char *text;
        void (*call)();
    } cases[] = {
        {"conf.cc", "Failed to map conf type 49",
         [] {
             char b[8];
             HAConfGet(49, 0, b, 8);
         }},
        {"ha.cc", "Failed to get binding progress",
         [] {
             int v;
             HAGetBindingProgress(&v);
         }},
        {"node.cc", "Failed to open /tmp/ha/ha_node_status", [] { HANodeStatusGet("n"); }},
        {"util.cc", "Bad parameter",
         [] {
             std::string v;
             HAGetEnv("", v);
         }},
        {"ha_resource_lock.cc", "Error parameter", [] { HAResourceLock(nullptr, 0, 0); }},
        {"ha_get_sn.cc", "from conf.",
         [] {
             char b[8];
             HAGetSN(0, b, 8);
         }},
    };
    for (const auto &c : cases) {
        c.call();
        const std::string head = std::string("[HA-ERROR] ") + c.source + ":";
        bool found = false;
        // Source and text must stand on the same line. Two separate searches could be satisfied by
        // two different messages, because the log keeps the lines of the earlier cases.
        for (const std::string &line : SyslogLines())
            found = found || (line.find(head) != line.npos && line.find(c.text) != line.npos);
        EXPECT_TRUE(found) << c.source << ": " << c.text;
    }
}

TEST(HAIsRunning, MarkersAndSettings) {
    VELS_REQUIRE_SANDBOX();
    // The running marker wins over the not-running one, and either of them wins over the settings.
    // Without markers both settings must say "yes". Each answer of 0 leaves a not-running marker
    // behind, while an answer of 1 neither creates nor removes one, as the first two cases show.
    const RunningCase cases[] = {
        {"both markers", true, true, nullptr, nullptr, 1, true},
        {"running marker", true, false, nullptr, nullptr, 1, false},
        {"not-running marker", false, true, "yes", "yes", 0, true},
        {"both settings", false, false, "yes", "yes", 1, false},
        {"runha missing", false, false, "yes", nullptr, 0, true},
        {"support missing", false, false, nullptr, "yes", 0, true},
        {"runha no", false, false, "yes", "no", 0, true},
        {"nothing", false, false, nullptr, nullptr, 0, true},
    };
    for (const RunningCase &c : cases) {
        SCOPED_TRACE(c.name);
        // All four inputs are removed first, the not-running marker above all: the call under test
        // may have created it in the case before.
        unlink(kRunning.c_str());
        unlink(kNotRunning.c_str());
        unlink(kDefaults.c_str());
        unlink(kRuntime.c_str());
        if (c.running)
            WriteFile(kRunning, "");
        if (c.notRunning)
            WriteFile(kNotRunning, "");
        if (c.support)
            WriteSettings(kDefaults, {{"support_ha", c.support}});
        if (c.runha)
            WriteSettings(kRuntime, {{"runha", c.runha}});
        EXPECT_EQ(HAIsRunning(), c.expected);
        EXPECT_EQ(FileExists(kNotRunning), c.markerAfter);
    }
}

TEST(HAIsRunning, MarkerShortCutsLaterCalls) {
    VELS_REQUIRE_SANDBOX();
    WriteSettings(kDefaults, {{"support_ha", "yes"}});
    // The first call says no because runha is missing, and it leaves the marker that the second
    // call runs into.
    EXPECT_EQ(HAIsRunning(), 0);
    ASSERT_TRUE(FileExists(kNotRunning));
    WriteSettings(kRuntime, {{"runha", "yes"}});
    // Both settings now say "yes", yet the marker still answers. HA can be seen as running again
    // only after the marker is gone or a running marker exists.
    EXPECT_EQ(HAIsRunning(), 0);
}

// Markers in /tmp count only as root's regular files, never through a link.
TEST(HAIsRunning, UntrustedMarkersIgnored) {
    VELS_REQUIRE_SANDBOX();
    WriteFile(kRunning, "");
    GiveAway(kRunning);
    EXPECT_EQ(HAIsRunning(), 0);
    unlink(kRunning.c_str());
    WriteFile("/var/lib/ha-target", "");
    ASSERT_EQ(symlink("/var/lib/ha-target", kRunning.c_str()), 0);
    // The call above answered 0 and so left a not-running marker. Left in place, it would give the
    // 0 expected next without the link ever being judged.
    unlink(kNotRunning.c_str());
    EXPECT_EQ(HAIsRunning(), 0);
    unlink(kRunning.c_str());
    ASSERT_EQ(mkdir(kRunning.c_str(), 0755), 0);
    EXPECT_EQ(HAIsRunning(), 0);
    // Root's, but anyone may have written it.
    rmdir(kRunning.c_str());
    unlink(kNotRunning.c_str());
    WriteFile(kRunning, "");
    // The owner is still root; only the write permission for everyone makes the marker invalid.
    ASSERT_EQ(chmod(kRunning.c_str(), 0666), 0);
    EXPECT_EQ(HAIsRunning(), 0);
    unlink(kRunning.c_str());
    // Someone else's not-running marker cannot switch HA off.
    rmdir(kRunning.c_str());
    unlink(kNotRunning.c_str());
    WriteFile(kNotRunning, "");
    GiveAway(kNotRunning);
    // With both settings at "yes", ignoring the foreign marker gives 1 and obeying it would give
    // 0, so the result shows which one happened.
    WriteSettings(kDefaults, {{"support_ha", "yes"}});
    WriteSettings(kRuntime, {{"runha", "yes"}});
    EXPECT_EQ(HAIsRunning(), 1);
}

TEST(HAIsRoleActive, NeedsRunningHA) {
    VELS_REQUIRE_SANDBOX();
    WriteFile("/tmp/ha_role_active", "");
    // The role file alone is not enough, and neither is a running HA alone: the three checks below
    // cover each half and both together.
    EXPECT_EQ(HAIsRoleActive(), 0);
    MarkRunning();
    EXPECT_EQ(HAIsRoleActive(), 1);
    unlink("/tmp/ha_role_active");
    EXPECT_EQ(HAIsRoleActive(), 0);
}

TEST(HANetLnxGetHostname, CutAtFirstDot) {
    VELS_REQUIRE_SANDBOX();
    MakeHostLock();
    // Everything from the first dot on is dropped, so ".hidden" leaves nothing and counts as no
    // name, just like an empty host name.
    const struct {
        const char *set;
        int expected;
        const char *name;
    } cases[] = {
        {"node1.example.com", 1, "node1"},
        {"node2", 1, "node2"},
        {".hidden", 0, ""},
        {"", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        ASSERT_EQ(sethostname(c.set, strlen(c.set)), 0);
        char buf[64];
        // The fill makes sure that the empty string of the failing cases was written by the call
        // and not found there.
        memset(buf, 'x', sizeof(buf));
        EXPECT_EQ(HANetLnxGetHostname(buf), c.expected);
        EXPECT_STREQ(buf, c.name);
    }
    // A null buffer gives -1, which keeps misuse apart from the 0 of a missing name.
    EXPECT_EQ(HANetLnxGetHostname(nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

// An ENAMETOOLONG left over from an earlier call must not fail a good read.
TEST(HANetLnxGetHostname, StaleErrnoIgnored) {
    VELS_REQUIRE_SANDBOX();
    MakeHostLock();
    ASSERT_EQ(sethostname("node1", 5), 0);
    char buf[64];
    errno = ENAMETOOLONG;
    EXPECT_EQ(HANetLnxGetHostname(buf), 1);
    EXPECT_STREQ(buf, "node1");
}

TEST(HAGetLocalHostname, FilesThenSystemName) {
    VELS_REQUIRE_SANDBOX();
    MakeHostLock();
    ASSERT_EQ(sethostname("sysname.local", 13), 0);
    char buf[64];
    // The line end of the file is not part of the name.
    WriteFile(kHostnameTmp, "nodeA\nsecond\n");
    EXPECT_EQ(HAGetLocalHostname(buf), 1);
    EXPECT_STREQ(buf, "nodeA");
    EXPECT_EQ(HAGetLocalHostnameStr(), "nodeA");
    unlink(kHostnameTmp.c_str());
    // A carriage return before the line end is stripped as well. This file is read only now that
    // the one in /tmp is gone.
    WriteFile(kHostnameVar, "nodeB\r\n");
    EXPECT_EQ(HAGetLocalHostname(buf), 1);
    EXPECT_STREQ(buf, "nodeB");
    // The first file that opens decides: an empty first line means the system's name.
    WriteFile(kHostnameTmp, "\nnodeC\n");
    EXPECT_EQ(HAGetLocalHostname(buf), 1);
    EXPECT_STREQ(buf, "sysname");
    WriteFile(kHostnameTmp, "");
    EXPECT_EQ(HAGetLocalHostname(buf), 1);
    EXPECT_STREQ(buf, "sysname");
    // The same must hold without the second file, and its absence also matters for the foreign
    // file below, where only the system's name is left.
    unlink(kHostnameVar.c_str());
    WriteFile(kHostnameTmp, "\nnodeC\n");
    EXPECT_EQ(HAGetLocalHostname(buf), 1);
    EXPECT_STREQ(buf, "sysname");
    // Another user's file in /tmp does not name this node.
    WriteFile(kHostnameTmp, "intruder\n");
    GiveAway(kHostnameTmp);
    EXPECT_EQ(HAGetLocalHostname(buf), 1);
    EXPECT_STREQ(buf, "sysname");
    // A name longer than 63 characters is cut to 63.
    WriteFile(kHostnameVar, std::string(80, 'n') + "\n");
    EXPECT_EQ(HAGetLocalHostname(buf), 1);
    EXPECT_EQ(std::string(buf), std::string(63, 'n'));
    EXPECT_EQ(HAGetLocalHostname(nullptr), -1);
}

TEST(HAGetLocalHostname, EmptySystemName) {
    VELS_REQUIRE_SANDBOX();
    MakeHostLock();
    ASSERT_EQ(sethostname("", 0), 0);
    char buf[64];
    // With no file and no system name the result is 0, and the string variant reports the same
    // failure as an empty string.
    EXPECT_EQ(HAGetLocalHostname(buf), 0);
    EXPECT_EQ(HAGetLocalHostnameStr(), "");
    EXPECT_TRUE(SyslogContains("[HA-ERROR] util.cc:"));
    EXPECT_TRUE(SyslogContains("Failed to get hostname.["));
}

TEST(HAResourceLock, TakeReleaseAndBadType) {
    VELS_REQUIRE_SANDBOX();
    FILE *handle = nullptr;
    ASSERT_EQ(HAResourceLock(&handle, HA_LOCK_CRM_OPERATION, 0), 0);
    ASSERT_NE(handle, nullptr);
    struct stat st;
    ASSERT_EQ(stat("/tmp/ha/.ha.crm_operation.lock", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(HAResourceUnlock(&handle), 0);
    // Unlocking resets the handle to null, so a second unlock is reported as an error instead of
    // closing the file twice.
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(HAResourceUnlock(&handle), -1);
    EXPECT_EQ(HAResourceUnlock(nullptr), -1);
    EXPECT_EQ(HAResourceLock(nullptr, 0, 0), -1);
    // Just below and just above the valid lock types 0 to 15. The handle is deliberately not null
    // beforehand, to show that a refused call resets it.
    for (int type : {16, -1}) {
        handle = fopen("/dev/null", "r");
        EXPECT_EQ(HAResourceLock(&handle, type, 0), -1);
        EXPECT_EQ(handle, nullptr);
    }
    EXPECT_TRUE(SyslogContains("Error file lock type : 16"));
}

TEST(HAResourceLock, HeldElsewhereFailsAtOnce) {
    VELS_REQUIRE_SANDBOX();
    MkdirP("/tmp/ha");
    const char *path = "/tmp/ha/.ha.upgrade.lock";
    WriteFile(path, "keep me\n");
    // The file is opened before the fork, so parent and child share one open file description. A
    // flock belongs to that description and not to the process that took it.
    int fd = open(path, O_RDONLY);
    ASSERT_GE(fd, 0);
    // The child reports over "ready" that it holds the lock, and waits on "done" until the parent
    // has finished its checks. That avoids sleeps and guesses about timing.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t pid = fork();
    if (pid == 0) {
        flock(fd, LOCK_EX);
        char c = 1;
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    FILE *handle = nullptr;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HAResourceLock(&handle, 5, 0), -1);
    // With a third argument of 0 the call must not wait for the holder; the limit leaves room for
    // a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(HAResourceLock(&handle, 5, 1), -1);
    EXPECT_EQ(write(done[1], &c, 1), 1);
    waitpid(pid, nullptr, 0);
    // The end of the child does not release the lock, because the parent's descriptor still refers
    // to the same open file. Only this close does, and the next attempt depends on it.
    close(fd);
    EXPECT_EQ(HAResourceLock(&handle, 5, 0), 0);
    HAResourceUnlock(&handle);
    // A lock file is never truncated.
    EXPECT_EQ(ReadFile(path), "keep me\n");
}

TEST(HAResourceLock, UntrustedLockFilesRefused) {
    VELS_REQUIRE_SANDBOX();
    MkdirP("/tmp/ha");
    WriteFile("/var/lib/precious", "data\n");
    ASSERT_EQ(symlink("/var/lib/precious", "/tmp/ha/.ha.space.lock"), 0);
    FILE *handle = nullptr;
    // The link is refused, and the file it points to must keep its content, so it was neither
    // emptied nor written.
    EXPECT_EQ(HAResourceLock(&handle, 0, 0), -1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(ReadFile("/var/lib/precious"), "data\n");
    WriteFile("/tmp/ha/.ha.disk_info.lock", "");
    // The next two lock files fail for different reasons: this one for its owner, the other for
    // being writable by everyone although root owns it.
    GiveAway("/tmp/ha/.ha.disk_info.lock");
    EXPECT_EQ(HAResourceLock(&handle, 11, 0), -1);
    EXPECT_EQ(handle, nullptr);
    // Root's, but anyone may have written it.
    WriteFile("/tmp/ha/.ha.upgrade.lock", "");
    ASSERT_EQ(chmod("/tmp/ha/.ha.upgrade.lock", 0666), 0);
    EXPECT_EQ(HAResourceLock(&handle, 5, 0), -1);
    EXPECT_EQ(handle, nullptr);
}

// Lowering the oom score needs a right the sandbox drops: the raised record is checked with
// a higher score, each in a child of its own.
TEST(HAPriority, GetSetRoundTrip) {
    VELS_REQUIRE_SANDBOX();
    EXPECT_EQ(InChild([] {
                  // The presets are values no query would return, so a change proves that the call
                  // wrote the output. The third value must be filled in, while the fourth has to
                  // stay at INT_MIN.
                  int nice = 99, io = 99, osa = INT_MIN, oa = INT_MIN;
                  if (HAGetPriority(&nice, &io, &osa, &oa) != 1 || osa == INT_MIN || oa != INT_MIN)
                      return 1;
                  // In Linux I/O priorities the class sits above bit 13, so 0x2000 is the
                  // real-time class at level 0, and the 0x4003 expected further down is best
                  // effort at level 3.
                  HASetPriority(-15, 0x2000, 100, -13);
                  int n2, io2, osa2 = INT_MIN, oa2 = INT_MIN;
                  if (HAGetPriority(&n2, &io2, &osa2, &oa2) != 1)
                      return 2;
                  if (n2 != -15 || io2 != 0x2000 || osa2 != 100)
                      return 3;
                  // A class-less I/O priority becomes best effort.
                  HASetPriority(nice, 3, INT_MIN, INT_MIN);
                  // INT_MIN is no valid score, so the write fails, but the nice value and the I/O
                  // priority are still applied and the score stays at 100. The number the child
                  // returns tells which step went wrong.
                  if (VLIBCErrGet() != ERR_WRITE_FAILED)
                      return 4;
                  if (HAGetPriority(&n2, &io2, &osa2, &oa2) != 1 || n2 != nice || io2 != 0x4003 ||
                      osa2 != 100)
                      return 5;
                  return 0;
              }),
              0);
    int a, b, c;
    EXPECT_EQ(HAGetPriority(nullptr, &a, &b, &c), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

// A process whose command line is a storage web-API worker's, started by the test below: it
// answers HACheckIfChangePriority, and whether reads of the cluster's files put its priority
// back.
__attribute__((constructor)) void PriorityChild() {
    // A constructor runs at each start of the program, before main. The variable keeps it out of
    // ordinary test runs.
    if (getenv("VELS_HA_PRIORITY_CHILD") == nullptr)
        return;
    const int before = getpriority(PRIO_PROCESS, 0);
    char sn[64];
    HAGetSN(0, sn, sizeof(sn));
    // Early returns on bad arguments put the priority back too.
    HAGetSN(0, nullptr, 0);
    HAGetEnabledIfs(nullptr, 12);
    // Read after all three calls, so one early return that forgot to restore the priority is
    // enough to make the comparison fail.
    const int after = getpriority(PRIO_PROCESS, 0);
    // Two answers share one exit status: the tens digit says whether the process counts as a
    // worker, the ones digit whether its priority was the same again. So 11 is a worker with its
    // priority restored, and 1 is any other process with its priority unchanged.
    _exit(HACheckIfChangePriority() * 10 + (before == after ? 1 : 0));
}

TEST(HACheckIfChangePriority, WorkersOnly) {
    VELS_REQUIRE_SANDBOX();
    MarkRunning();
    WriteConf({{"ha_sn", "SN1"}});
    // "velsscgi_VELS.Core.Storag" lacks just the last letter and must not count, so the name has
    // to contain the full word.
    const struct {
        const char *argv0;
        int expected;
    } cases[] = {
        {"velsscgi_VELS.Storage.CGI.list", 11},
        {"velsscgi_VELS.Core.Storage.Volume", 11},
        {"velsscgi_VELS.Core.Storag", 1},
        {"updater", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.argv0);
        // The program starts itself through /proc/self/exe with a made-up argv[0], which becomes
        // its command line. The variable is set in the child only. execv returns only on failure,
        // and 99 matches no expected result.
        const int r = InChild([&] {
            setenv("VELS_HA_PRIORITY_CHILD", "1", 1);
            char *argv[] = {const_cast<char *>(c.argv0), nullptr};
            execv("/proc/self/exe", argv);
            return 99;
        });
        EXPECT_EQ(r, c.expected);
    }
    unlink(kRunning.c_str());
    EXPECT_EQ(HACheckIfChangePriority(), 0);
}

TEST(HAGetSN, ConfThenKernelFile) {
    VELS_REQUIRE_SANDBOX();
    WriteConf({{"ha_sn", "HASN0001"}, {"ha_sn_custom", "CUSTOM01"}});
    char buf[64];
    // The first argument chooses the serial: 0 reads ha_sn or the kernel's vels_serial, 1 reads
    // ha_sn_custom or vels_custom_serial.
    EXPECT_EQ(HAGetSN(0, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "HASN0001");
    EXPECT_EQ(HAGetSN(1, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "CUSTOM01");
    WriteConf({{"lan_num", "2"}});
    // Without this a cached copy could still supply the old serials, and the kernel files would
    // not be reached.
    unlink(kCache.c_str());
    WriteKernelFile("vels_serial", "1234567890AB\n");
    WriteKernelFile("vels_custom_serial", "C0FFEE\n");
    // 13 bytes are an exact fit for 12 characters and the terminator, which works only because the
    // line end of the kernel file is removed.
    EXPECT_EQ(HAGetSN(0, buf, 13), 0);
    EXPECT_STREQ(buf, "1234567890AB");
    EXPECT_EQ(HAGetSN(1, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "C0FFEE");
    EXPECT_TRUE(SyslogContains("[HA-ERROR] ha_get_sn.cc:"));
    EXPECT_TRUE(SyslogContains("Failed to get HA serial number from conf."));
}

// A serial that does not fit is never handed out cut, nor as an empty success.
TEST(HAGetSN, SerialThatDoesNotFitFails) {
    VELS_REQUIRE_SANDBOX();
    WriteKernelFile("vels_serial", "1234567890AB\n");
    // One byte too few: the 12 characters fit, but the terminator does not.
    char buf[12];
    memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(HAGetSN(0, buf, sizeof(buf)), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    // The whole buffer is cleared on failure, not just its first byte, so no part of the serial
    // can be read from it.
    EXPECT_EQ(std::string(buf, sizeof(buf)), std::string(sizeof(buf), '\0'));
    // The configured serial has 20 characters and the kernel's has 12, so neither source fits into
    // the 8 bytes below.
    WriteConf({{"ha_sn", "LONGSERIAL-FROM-CONF"}});
    char small[8];
    EXPECT_EQ(HAGetSN(0, small, sizeof(small)), -1);
    EXPECT_EQ(std::string(small, sizeof(small)), std::string(sizeof(small), '\0'));
}

TEST(HAGetSN, FailuresAndLimits) {
    VELS_REQUIRE_SANDBOX();
    FabricateProcSysKernel();
    char buf[64];
    EXPECT_EQ(HAGetSN(0, buf, sizeof(buf)), -1);
    EXPECT_TRUE(SyslogContains("Failed to get serial number"));
    EXPECT_EQ(HAGetSN(0, nullptr, 10), -1);
    EXPECT_EQ(HAGetSN(0, buf, 0), -1);
    // Bad arguments are logged with the system's text for EINVAL.
    EXPECT_TRUE(SyslogContains(strerror(EINVAL)));
    // At most 35 characters of the kernel file count.
    WriteKernelFile("vels_serial", std::string(40, 'S'));
    EXPECT_EQ(HAGetSN(0, buf, sizeof(buf)), 0);
    EXPECT_EQ(std::string(buf), std::string(35, 'S'));
}

TEST(HAIsSafeMode, RunningAndMarker) {
    VELS_REQUIRE_SANDBOX();
    MkdirP("/var/lib/ha");
    WriteFile("/var/lib/ha/ha.safemode.info", "");
    // The marker exists, but HA is not running yet, so it does not count.
    EXPECT_EQ(HAIsSafeMode(), 0);
    MarkRunning();
    EXPECT_EQ(HAIsSafeMode(), 1);
    unlink("/var/lib/ha/ha.safemode.info");
    // A directory with the marker's name is not accepted; it has to be a file.
    ASSERT_EQ(mkdir("/var/lib/ha/ha.safemode.info", 0755), 0);
    EXPECT_EQ(HAIsSafeMode(), 0);
}

} // namespace
