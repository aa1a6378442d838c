// Process helpers against real children: small shell scripts that report what they saw.
#include <vlibc/error.h>
#include <vlibc/lock.h>
#include <vlibc/proc.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "support/files.h"
#include "support/processes.h"
#include "support/sandbox.h"

using vels::test::ReadFile;
using vels::test::TempDir;
using vels::test::WriteFile;

namespace {

class ProcTest : public ::testing::Test {
  protected:
    // An executable shell script in the test's directory; returns its path.
    std::string Script(const std::string &name, const std::string &body) {
        std::string path = dir_ / name;
        WriteFile(path, "#!/bin/sh\n" + body + "\n", 0755);
        return path;
    }
    std::string Out() const { return dir_ / "out"; }
    std::string ReadOut() const { return vels::test::FileExists(Out()) ? ReadFile(Out()) : ""; }

    // Reads a stream to its end.
    static std::string Slurp(FILE *f) {
        std::string s;
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            s.append(buf, n);
        return s;
    }

    TempDir dir_{"vels-proc"};
};

// One fixture per function under test; as the fixture takes the function's name, the
// function is called as ::Name inside its tests.
class VLIBCExecl : public ProcTest {};
class VLIBCExec : public ProcTest {};
class VLIBCProcFork : public ProcTest {};
class VLIBCProcPopen : public ProcTest {};
class VLIBCProcPclose : public ProcTest {};
class VLIBCFileLockCloseAll : public ProcTest {};
class VLIBCProcRunWait : public ProcTest {};

// SIGCHLD set up for one test, put back afterwards.
class SigchldSetting {
  public:
    SigchldSetting(void (*handler)(int), int flags) {
        struct sigaction act {};
        act.sa_handler = handler;
        act.sa_flags = flags;
        sigaction(SIGCHLD, &act, &saved_);
    }
    ~SigchldSetting() { sigaction(SIGCHLD, &saved_, nullptr); }
    static struct sigaction Current() {
        struct sigaction act {};
        sigaction(SIGCHLD, nullptr, &act);
        return act;
    }

  private:
    struct sigaction saved_ {};
};

TEST_F(VLIBCExecl, ExeclReportsHowTheChildEnded) {
    struct Case {
        const char *name;
        std::string path;
        int expected;
    };
    WriteFile(dir_ / "not-executable", "#!/bin/sh\nexit 0\n", 0644);
    const Case cases[] = {
        {"exit 0", Script("ok", "exit 0"), 0},
        {"exit 3", Script("three", "exit 3"), 3},
        {"exit 255", Script("max", "exit 255"), 255},
        {"killed", Script("killed", "kill -9 $$"), -1},
        {"missing program", dir_ / "no-such-program", 255},
        {"not executable", dir_ / "not-executable", 255},
    };
    for (const Case &c : cases) {
        VLIBCErrSet(0, "", 0);
        EXPECT_EQ(::VLIBCExecl(c.path.c_str(), PROC_FORK_STD, nullptr, nullptr), c.expected)
            << c.name;
        EXPECT_EQ(VLIBCErrGet(), c.expected == -1 ? ERR_EXEC_FAILED : 0) << c.name;
    }
}

TEST_F(VLIBCExecl, ExeclPassesTheArgumentVector) {
    std::string prog = Script("args", "printf '[%s]' \"$#\" \"$@\" > " + Out());
    EXPECT_EQ(::VLIBCExecl(prog.c_str(), 0, "a b", "", "-c", nullptr), 0);
    EXPECT_EQ(ReadOut(), "[3][a b][][-c]");
    EXPECT_EQ(VLIBCExeclStd(prog.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(ReadOut(), "[0]");
}

TEST_F(VLIBCExecl, ForkOptionsPrepareTheChild) {
    // Each row: the options, and what the child must (or must not) show.
    std::string marker = dir_ / "inherited-marker";
    WriteFile(marker, "");
    // Inheritable on purpose, and above 2 even when the caller started us with 0, 1 or 2 closed.
    int opened = open(marker.c_str(), O_RDONLY);
    ASSERT_GE(opened, 0);
    int leaked = fcntl(opened, F_DUPFD, 3);
    close(opened);
    ASSERT_GE(leaked, 3);
    // The environment filter is judged against a PATH of our own: the caller may have none.
    const char *callerPath = getenv("PATH");
    const std::string savedPath = callerPath != nullptr ? callerPath : "";
    setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
    setenv("VELS_PROC_TEST_MARK", "1", 1);
    struct Case {
        const char *name;
        unsigned flags;
        std::string body;
        std::string expected;
    };
    const std::string fds =
        "ls -l /proc/self/fd | grep -c inherited-marker > " + Out() + "; exit 0";
    const std::string sid = "read -r p c s pp g sid r < /proc/$$/stat;"
                            " [ $sid = $$ ] && echo leader > " +
                            Out() + " || echo member > " + Out();
    const std::string cwd = dir_.path();
    const Case cases[] = {
        {"no options: descriptor inherited", 0, fds, "1\n"},
        {"close descriptors", PROC_FORK_CLOSE_FDS, fds, "0\n"},
        // Started by posix_spawn: the priority is already 0.
        {"reset priority, nothing to reset", PROC_FORK_RESET_PRIORITY,
         "ls -l /proc/self/fd | grep -c inherited-marker > " + Out(), "1\n"},
        {"all of the usual options", PROC_FORK_STD,
         "{ env | grep -v '^PWD='; pwd; readlink /proc/$$/fd/2; ls -l /proc/self/fd | grep -c "
         "inherited-marker; } > " +
             Out(),
         "PATH=/usr/sbin:/usr/bin:/sbin:/bin\n/\n/dev/null\n1\n"},
        {"no options: environment kept", 0, "env | grep -c VELS_PROC_TEST_MARK > " + Out(), "1\n"},
        {"PATH only", PROC_FORK_PATH_ONLY_ENV, "env | grep -v '^PWD=' > " + Out(),
         "PATH=/usr/sbin:/usr/bin:/sbin:/bin\n"},
        {"null stdio", PROC_FORK_NULL_STDIO, "readlink /proc/$$/fd/0 /proc/$$/fd/2 > " + Out(),
         "/dev/null\n/dev/null\n"},
        {"no options: same session", 0, sid, "member\n"},
        {"new session", PROC_FORK_NEW_SESSION, sid, "leader\n"},
        {"root directory", PROC_FORK_CHDIR_ROOT, "pwd > " + Out(), "/\n"},
    };
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    for (const Case &c : cases) {
        std::string prog = Script("opt", c.body);
        EXPECT_EQ(::VLIBCExecl(prog.c_str(), c.flags, nullptr, nullptr), 0) << c.name;
        EXPECT_EQ(ReadOut(), c.expected) << c.name;
    }
    // Without a PATH to keep, the child's environment is empty.
    unsetenv("PATH");
    std::string prog = Script("opt", "/usr/bin/env | /bin/grep -v '^PWD=' > " + Out() + "; exit 0");
    EXPECT_EQ(::VLIBCExecl(prog.c_str(), PROC_FORK_PATH_ONLY_ENV, nullptr, nullptr), 0);
    EXPECT_EQ(ReadOut(), "");
    EXPECT_EQ(chdir(here), 0);
    unsetenv("VELS_PROC_TEST_MARK");
    if (callerPath != nullptr)
        setenv("PATH", savedPath.c_str(), 1);
    close(leaked);
}

// The priority is reset in the child only: a forked child when there is a nice value to reset.
TEST_F(VLIBCExecl, ResetPriorityLowersTheChildsNiceValueOnly) {
    VELS_REQUIRE_ROOT("lower a nice value again");
    const std::string nice = "read -r p c s pp g sid t tg f a b d e u st cu cs pr ni r < "
                             "/proc/$$/stat; echo $ni > " +
                             Out();
    std::string prog = Script("nice", nice);
    ASSERT_EQ(setpriority(PRIO_PROCESS, 0, 5), 0);
    const struct {
        const char *name;
        unsigned flags;
        const char *expected;
    } cases[] = {
        {"no options: nice kept", 0, "5\n"},
        {"reset priority", PROC_FORK_RESET_PRIORITY, "0\n"},
        {"all of the usual options", PROC_FORK_STD, "0\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(::VLIBCExecl(prog.c_str(), c.flags, nullptr, nullptr), 0) << c.name;
        EXPECT_EQ(ReadOut(), c.expected) << c.name;
        EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 5) << c.name;
    }
    ASSERT_EQ(setpriority(PRIO_PROCESS, 0, 0), 0);
}

// The lock files of the lock table are closed in the child, however it is started, and stay
// open in the caller.
TEST_F(VLIBCExecl, ReleaseLocksClosesTheLockFilesInTheChild) {
    VLIBC_FILE_LOCK *table = VLIBCFileLockTableGet();
    ASSERT_NE(table, nullptr);
    std::string lock = dir_ / "inherited-lock";
    WriteFile(lock, "");
    VLIBC_FILE_LOCK &e = table[2];
    ASSERT_EQ(e.stream, nullptr);
    e.stream = fopen(lock.c_str(), "r"); // inheritable on purpose
    ASSERT_NE(e.stream, nullptr);
    std::string prog = Script("fds", "ls -l /proc/self/fd | grep -c inherited-lock > " + Out());
    const struct {
        const char *name;
        unsigned flags;
        const char *expected;
    } cases[] = {
        {"no options", 0, "1\n"},
        {"release locks", PROC_FORK_RELEASE_LOCKS, "0\n"},
        {"close descriptors", PROC_FORK_CLOSE_FDS, "0\n"},
        {"usual options", PROC_FORK_STD, "0\n"},
    };
    for (const auto &c : cases) {
        (void)::VLIBCExecl(prog.c_str(), c.flags, nullptr, nullptr);
        EXPECT_EQ(ReadOut(), c.expected) << c.name;
        EXPECT_NE(fcntl(fileno(e.stream), F_GETFD), -1) << c.name;
    }
    fclose(e.stream);
    e.stream = nullptr;
}

// A child's status survives SIGCHLD settings that would let the kernel reap it, on every wait.
TEST_F(VLIBCExecl, StatusSurvivesSigchldSettings) {
    std::string three = Script("three", "exit 3");
    std::string four = Script("four", "cat > /dev/null; exit 4");
    char *argv[] = {const_cast<char *>(three.c_str()), nullptr};
    struct Setting {
        const char *name;
        void (*handler)(int);
        int flags;
    };
    const Setting settings[] = {{"SA_NOCLDWAIT", SIG_DFL, SA_NOCLDWAIT}, {"SIG_IGN", SIG_IGN, 0}};
    for (const Setting &s : settings) {
        SigchldSetting setting(s.handler, s.flags);
        EXPECT_EQ(::VLIBCExecl(three.c_str(), PROC_FORK_STD, nullptr, nullptr), 3) << s.name;
        EXPECT_EQ(::VLIBCExec(three.c_str(), argv, true), 3) << s.name;
        FILE *in = VLIBCProcPopenl(four.c_str(), "w", nullptr, nullptr);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(::VLIBCProcPclose(in), 4 << 8) << s.name;
        struct sigaction now = SigchldSetting::Current();
        EXPECT_EQ(now.sa_handler, s.handler) << s.name;
        EXPECT_EQ(now.sa_flags & SA_NOCLDWAIT, s.flags) << s.name;
    }
}

int ReturnFive(void *) {
    return 5;
}

int KillSelf(void *) {
    raise(SIGKILL);
    return 0;
}

// Every kind of child, started both ways (posix_spawn for the plain options, a fork of our own
// for the owner switch and for functions), under each SIGCHLD setting; the setting is put back.
TEST_F(VLIBCProcRunWait, ReportsHowTheChildEndedWhateverSigchld) {
    const std::string three = Script("three", "exit 3");
    const std::string max = Script("max", "exit 255");
    const std::string missing = dir_ / "no-such-program";
    const std::string notExecutable = dir_ / "not-executable";
    WriteFile(notExecutable, "#!/bin/sh\nexit 0\n", 0644);
    constexpr unsigned kFork = PROC_FORK_STD | PROC_EXEC_AS_OWNER;
    struct Case {
        const char *name;
        std::string path; // "" for a function child
        int (*fn)(void *);
        unsigned flags;
        int expected;
    };
    const Case cases[] = {
        {"spawned exit 3", three, nullptr, PROC_FORK_STD, 3 << 8},
        {"forked exit 3", three, nullptr, kFork, 3 << 8},
        {"spawned exit 255", max, nullptr, PROC_FORK_STD, 255 << 8},
        {"forked exit 255", max, nullptr, kFork, 255 << 8},
        {"spawned missing program", missing, nullptr, PROC_FORK_STD, VLIBC_PROC_NOT_RUN},
        {"forked not executable", notExecutable, nullptr, kFork, VLIBC_PROC_NOT_RUN},
        {"function", "", ReturnFive, PROC_FORK_STD, 5 << 8},
        {"function, plain fork", "", ReturnFive, PROC_FORK_NULL_STDIO, 5 << 8},
        {"function killed", "", KillSelf, 0, SIGKILL},
    };
    struct Setting {
        const char *name;
        void (*handler)(int);
        int flags;
    };
    const Setting settings[] = {
        {"default", SIG_DFL, 0}, {"SA_NOCLDWAIT", SIG_DFL, SA_NOCLDWAIT}, {"SIG_IGN", SIG_IGN, 0}};
    for (const Setting &s : settings) {
        SigchldSetting setting(s.handler, s.flags);
        for (const Case &c : cases) {
            char *argv[] = {const_cast<char *>(c.path.c_str()), nullptr};
            VLIBC_PROC_CHILD child{
                c.path.empty() ? nullptr : c.path.c_str(), argv, c.fn, nullptr, c.flags, -1};
            EXPECT_EQ(::VLIBCProcRunWait(&child), c.expected) << s.name << ", " << c.name;
        }
        struct sigaction now = SigchldSetting::Current();
        EXPECT_EQ(now.sa_handler, s.handler) << s.name;
        EXPECT_EQ(now.sa_flags & SA_NOCLDWAIT, s.flags) << s.name;
    }
}

// The caller's descriptor becomes the child's standard output; input and errors are
// "/dev/null", on both ways of starting it.
TEST_F(VLIBCProcRunWait, OutputGoesToTheCallersDescriptor) {
    const std::string prog = Script("talk", "echo out; echo err >&2; cat; exit 0");
    for (unsigned flags : {0u, PROC_EXEC_AS_OWNER}) {
        unlink(Out().c_str());
        int fd = open(Out().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        char *argv[] = {const_cast<char *>(prog.c_str()), nullptr};
        VLIBC_PROC_CHILD child{prog.c_str(), argv, nullptr, nullptr, flags, fd};
        EXPECT_EQ(::VLIBCProcRunWait(&child), 0) << flags;
        close(fd);
        EXPECT_EQ(ReadOut(), "out\n") << flags;
    }
}

TEST_F(VLIBCProcRunWait, RefusesAChildWithNothingToRun) {
    const VLIBC_PROC_CHILD nothing{nullptr, nullptr, nullptr, nullptr, 0, -1};
    const VLIBC_PROC_CHILD noVector{"/bin/true", nullptr, nullptr, nullptr, 0, -1};
    for (const VLIBC_PROC_CHILD *c :
         {static_cast<const VLIBC_PROC_CHILD *>(nullptr), &nothing, &noVector}) {
        VLIBCErrSet(0, "", 0);
        EXPECT_EQ(::VLIBCProcRunWait(c), VLIBC_PROC_NOT_STARTED);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_EQ(VLIBCErrGetErrno(), EINVAL);
    }
}

// The pids whose parent is this process, running or not yet reaped. Children that the caller
// of the test handed down (a shell's process substitution, say) are among them, so callers
// compare before and after.
std::set<int> OwnChildren() {
    std::set<int> children;
    for (const vels::test::ProcessEntry &p : vels::test::ProcessTable())
        if (p.ppid == getpid())
            children.insert(p.pid);
    return children;
}

// Waits for the detached process's report "pid ppid" in file.
std::pair<int, int> AwaitReport(const std::string &file) {
    for (int i = 0; i < 1000 && !vels::test::FileExists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::istringstream in(vels::test::FileExists(file) ? ReadFile(file) : "");
    int pid = 0, ppid = 0;
    in >> pid >> ppid;
    return {pid, ppid};
}

TEST_F(VLIBCExec, ExecWithoutWaitDetaches) {
    std::string prog =
        Script("bg", "echo $$ $PPID > " + Out() + ".tmp; mv " + Out() + ".tmp " + Out());
    char *argv[] = {const_cast<char *>(prog.c_str()), nullptr};
    const std::set<int> before = OwnChildren();
    ASSERT_EQ(::VLIBCExec(prog.c_str(), argv, false), 0);
    // The intermediate process is reaped before the call returns.
    EXPECT_EQ(OwnChildren(), before);
    auto [pid, ppid] = AwaitReport(Out());
    ASSERT_GT(pid, 0) << "no report from the detached program";
    // Adopted by the system, not left as a child of the caller.
    EXPECT_NE(ppid, getpid());
    EXPECT_EQ(before.count(pid), 0u);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(VLIBCProcFork, DetachedForkNeverReturnsThePid) {
    const std::set<int> before = OwnChildren();
    int r = ::VLIBCProcFork(PROC_FORK_DETACH | PROC_FORK_NULL_STDIO);
    if (r == 0) {
        WriteFile(Out() + ".tmp", std::to_string(getpid()) + " " + std::to_string(getppid()));
        (void)rename((Out() + ".tmp").c_str(), Out().c_str()); // a failure shows as no report
        _exit(0);
    }
    EXPECT_EQ(r, 1);
    EXPECT_EQ(OwnChildren(), before);
    auto [pid, ppid] = AwaitReport(Out());
    ASSERT_GT(pid, 1) << "no report from the grandchild";
    EXPECT_NE(ppid, getpid());
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(VLIBCProcPopen, PopenModesChooseTheStreams) {
    std::string prog = Script("talk", "echo out; echo err >&2; read x; echo \"in=$x\"");
    struct Case {
        const char *mode;
        std::string expected;
    };
    // Standard input of a reading child is /dev/null, so "read" finds nothing.
    const Case cases[] = {
        {"r", "out\nin=\n"}, {"re", "out\nin=\n"}, {"rB", "out\nerr\nin=\n"}, {"rE", "err\n"}};
    for (const Case &c : cases) {
        FILE *f = VLIBCProcPopenl(prog.c_str(), c.mode, nullptr, nullptr);
        ASSERT_NE(f, nullptr) << c.mode;
        EXPECT_EQ(Slurp(f), c.expected) << c.mode;
        EXPECT_EQ(::VLIBCProcPclose(f), 0) << c.mode;
    }
    std::string sink = Script("sink", "cat > " + Out() + "; exit 6");
    FILE *w = VLIBCProcPopenl(sink.c_str(), "w", nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    fputs("hello\n", w);
    EXPECT_EQ(::VLIBCProcPclose(w), 6 << 8);
    EXPECT_EQ(ReadOut(), "hello\n");
}

TEST_F(VLIBCProcPopen, PopenRefusesBadArguments) {
    std::string prog = Script("ok", "exit 0");
    char *argv[] = {const_cast<char *>(prog.c_str()), nullptr};
    for (const char *mode : {"rw", "rx", "", "e", "wr", "r "}) {
        VLIBCErrSet(0, "", 0);
        EXPECT_EQ(::VLIBCProcPopen(prog.c_str(), mode, argv), nullptr) << '"' << mode << '"';
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS) << '"' << mode << '"';
    }
    EXPECT_EQ(::VLIBCProcPopen(prog.c_str(), "r", nullptr), nullptr);
    EXPECT_EQ(::VLIBCProcPopen(nullptr, "r", argv), nullptr);
    EXPECT_EQ(VLIBCProcPopenl(prog.c_str(), nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST_F(VLIBCProcPclose, PcloseReportsHowTheChildEnded) {
    struct Case {
        const char *name;
        std::string path;
        int expected;
    };
    const Case cases[] = {
        {"exit 5", Script("five", "exit 5"), 5 << 8},
        {"missing program", dir_ / "no-such-program", 127 << 8},
        // Callers read bits 8..15, where a death by a signal would show as 0.
        {"killed", Script("killed", "kill -9 $$"), -1},
    };
    for (const Case &c : cases) {
        FILE *f = VLIBCProcPopenl(c.path.c_str(), "r", "arg", nullptr);
        ASSERT_NE(f, nullptr) << c.name;
        Slurp(f);
        VLIBCErrSet(0, "", 0);
        EXPECT_EQ(::VLIBCProcPclose(f), c.expected) << c.name;
        if (c.expected == -1) {
            EXPECT_EQ(VLIBCErrGet(), ERR_EXEC_FAILED) << c.name;
        }
    }
}

TEST_F(VLIBCProcPclose, PcloseLeavesAForeignStreamOpen) {
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(::VLIBCProcPclose(f), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_CLOSE_FAILED);
    EXPECT_GE(fcntl(fileno(f), F_GETFD), 0);
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(::VLIBCProcPclose(nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

// No later child holds the caller's end of an open pipe, whether started by the pipe helpers or
// by the plain run helpers; else the first child would never see the end of its input.
TEST_F(VLIBCProcPopen, LaterChildrenDoNotHoldAnOpenPipe) {
    std::string sink = Script("sink", "cat > /dev/null");
    // ls's own output is the second pipe when run by popen; the plain run writes to a file.
    std::string lister = Script("lister", "ls -l /proc/self/fd");
    std::string to_file = Script("to-file", "ls -l /proc/self/fd > " + Out());
    for (const char *mode : {"w", "we"}) {
        FILE *first = VLIBCProcPopenl(sink.c_str(), mode, nullptr, nullptr);
        ASSERT_NE(first, nullptr);
        struct stat st {};
        ASSERT_EQ(fstat(fileno(first), &st), 0);
        std::string pipe = "pipe:[" + std::to_string(st.st_ino) + "]";

        FILE *second = VLIBCProcPopenl(lister.c_str(), "r", nullptr, nullptr);
        ASSERT_NE(second, nullptr);
        std::string seen = Slurp(second);
        EXPECT_EQ(::VLIBCProcPclose(second), 0);
        EXPECT_NE(seen.find("pipe:["), std::string::npos) << seen; // its own output pipe
        EXPECT_EQ(seen.find(pipe), std::string::npos) << mode << ": " << seen;

        EXPECT_EQ(::VLIBCExecl(to_file.c_str(), PROC_FORK_NULL_STDIO, nullptr, nullptr), 0);
        EXPECT_EQ(ReadOut().find(pipe), std::string::npos) << mode << ": " << ReadOut();
        EXPECT_EQ(::VLIBCProcPclose(first), 0);
    }
}

TEST_F(VLIBCFileLockCloseAll, LockCloseAllWalksTheWholeTable) {
    VLIBC_FILE_LOCK *table = VLIBCFileLockTableGet();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table[0].stream, nullptr);
    // A held lock behind free entries, and the last entry of the table.
    const int held[] = {3, VLIBC_LOCK_COUNT - 1};
    int fds[2];
    for (int k = 0; k < 2; ++k) {
        VLIBC_FILE_LOCK &e = table[held[k]];
        ASSERT_NE(e.type, 0);
        ASSERT_EQ(e.stream, nullptr);
        e.stream = fopen((dir_ / "lock").c_str(), "we");
        ASSERT_NE(e.stream, nullptr);
        fds[k] = fileno(e.stream);
        e.count = 2;
        e.mode = 2;
    }
    EXPECT_EQ(::VLIBCFileLockCloseAll(), 0);
    for (int k = 0; k < 2; ++k) {
        const VLIBC_FILE_LOCK &e = table[held[k]];
        EXPECT_EQ(e.stream, nullptr) << held[k];
        EXPECT_EQ(e.count, 0) << held[k];
        EXPECT_EQ(fcntl(fds[k], F_GETFD), -1) << held[k];
    }
    EXPECT_EQ(table[VLIBC_LOCK_COUNT].type, 0);
}

void OnAlarm(int) {}

// Makes the next blocking call on fd be interrupted by a signal before data arrives.
class InterruptedOnce {
  public:
    InterruptedOnce() {
        struct sigaction act {};
        act.sa_handler = OnAlarm; // no SA_RESTART: the read fails with EINTR
        sigaction(SIGALRM, &act, &saved_);
        EXPECT_EQ(pipe(fds_), 0);
        writer_ = fork();
        if (writer_ == 0) {
            usleep(300000);
            [[maybe_unused]] ssize_t n = write(fds_[1], "line\n", 5);
            _exit(0);
        }
        close(fds_[1]);
        struct itimerval t {};
        t.it_value.tv_usec = 50000;
        setitimer(ITIMER_REAL, &t, nullptr);
    }
    ~InterruptedOnce() {
        waitpid(writer_, nullptr, 0);
        close(fds_[0]);
        sigaction(SIGALRM, &saved_, nullptr);
    }
    int fd() const { return fds_[0]; }

  private:
    struct sigaction saved_ {};
    int fds_[2] = {-1, -1};
    pid_t writer_ = -1;
};

TEST(VLIBCProcFgets, RetriesAnInterruptedReadAndKeepsErrno) {
    InterruptedOnce source;
    FILE *f = fdopen(dup(source.fd()), "r");
    ASSERT_NE(f, nullptr);
    char buf[64];
    errno = 1234;
    EXPECT_EQ(VLIBCProcFgets(buf, sizeof buf, f), buf);
    EXPECT_STREQ(buf, "line\n");
    EXPECT_EQ(errno, 1234);
    EXPECT_EQ(VLIBCProcFgets(buf, sizeof buf, f), nullptr); // end of input
    EXPECT_EQ(errno, 1234);
    EXPECT_EQ(VLIBCProcFgets(buf, 0, f), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(errno, 1234);
    fclose(f);
}

} // namespace
