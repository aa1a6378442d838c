// Process queries against real children with distinctive command lines, pid files and signals.
#include <vlibc/error.h>
#include <vlibc/proc_query.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/files.h"

using vels::test::TempDir;
using vels::test::WriteFile;

namespace {

// Children that run a script whose path carries a marker unique to this test run.
class Sleepers {
  public:
    // Starts n children and returns once each shows the marker in its command line or about five
    // seconds (500 polls of 10 ms) have gone by for it. Until its exec a child still has the test
    // program's own command line, so a search made earlier would miss it.
    Sleepers(const TempDir &dir, int n) : marker_(dir.path() + "/vels-ps-marker.sh") {
        WriteFile(marker_, "#!/bin/sh\nsleep 60 </dev/null >/dev/null 2>&1\n:\n", 0755);
        for (int i = 0; i < n; ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                // A child leads a process group whose number is its own pid, which is what lets
                // Stop() address it as -pid.
                setpgid(0, 0); // so that the script's own child goes with it
                execl(marker_.c_str(), marker_.c_str(), "extra-arg", static_cast<char *>(nullptr));
                _exit(127);
            }
            pids_.push_back(pid);
        }
        // Each child shows the marker once its exec is done.
        for (pid_t pid : pids_) {
            for (int i = 0; i < 500 && !Started(pid); ++i)
                usleep(10000);
        }
    }
    ~Sleepers() { Stop(); }
    // Kills and reaps the children. The wait matters as much as the signal: an unreaped child
    // would keep its entry in /proc. Emptying the list makes a second call harmless, as when the
    // destructor follows an explicit Stop().
    void Stop() {
        for (pid_t pid : pids_) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pids_.clear();
    }
    const std::string &marker() const { return marker_; }
    const std::vector<pid_t> &pids() const { return pids_; }

  private:
    // The marker lies within a single argument, so the zero bytes that separate arguments in
    // cmdline do not disturb the search.
    bool Started(pid_t pid) const {
        std::string cmd = vels::test::ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
        return cmd.find("vels-ps-marker") != std::string::npos;
    }
    std::string marker_;
    std::vector<pid_t> pids_;
};

TEST(VLIBCProcPs, FindsChildrenByTheirCommandLine) {
    TempDir dir("vels-ps");
    Sleepers sleepers(dir, 6);
    // The arguments read as one line separated by blanks.
    std::string whole = sleepers.marker() + " extra-arg";
    const std::set<int> all(sleepers.pids().begin(), sleepers.pids().end());

    // Eight places for six matches: the result is the true number of matches, not the size of the
    // array.
    int pids[8] = {};
    EXPECT_EQ(VLIBCProcPs(whole.c_str(), pids, 8), 6);
    EXPECT_EQ(std::set<int>(pids, pids + 6), all);

    // With fewer places than matches the search stops at four. Which four is left open, so the
    // test asks only for four different pids out of the six; std::includes needs sorted ranges,
    // which the sets provide.
    int four[4] = {};
    ASSERT_EQ(VLIBCProcPs(whole.c_str(), four, 4), 4);
    std::set<int> some(four, four + 4);
    EXPECT_EQ(some.size(), 4u);
    EXPECT_TRUE(std::includes(all.begin(), all.end(), some.begin(), some.end()));

    // Without an array the call only tells whether there is a match: 1 here, although six
    // processes match.
    EXPECT_EQ(VLIBCProcPs(whole.c_str(), nullptr, 0), 1);
    EXPECT_EQ(VLIBCProcIsAlive(whole.c_str()), 1);
    EXPECT_EQ(VLIBCProcCmdlineMatch(sleepers.pids()[0], "extra-arg"), 1);

    sleepers.Stop();
    EXPECT_EQ(VLIBCProcPs(whole.c_str(), pids, 8), 0);
    EXPECT_EQ(VLIBCProcIsAlive(whole.c_str()), 0);
}

TEST(VLIBCProcPs, RefusesBadParameters) {
    int pids[2];
    struct Case {
        const char *pattern;
        int *array;
        int max;
    };
    // A null pattern is refused, and so is an array without a positive size. A null array with
    // size 0 is not at fault in itself, as the test above uses it with a valid pattern.
    const Case cases[] = {{nullptr, nullptr, 0}, {"x", pids, 0}, {"x", pids, -1}};
    for (const Case &c : cases) {
        VLIBCErrSet(0, "", 0);
        EXPECT_EQ(VLIBCProcPs(c.pattern, c.array, c.max), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    }
    // Here a bad argument gives 0, the same as "not running"; only the error code tells the two
    // apart.
    EXPECT_EQ(VLIBCProcIsAlive(nullptr), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

// A process without a command line (here a zombie) is matched by the name in its stat line.
TEST(VLIBCProcPs, EmptyCommandLineFallsBackToStat) {
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_NAME, "velszombie7");
        _exit(0);
    }
    // WNOWAIT waits for the exit but leaves the child unreaped, so its /proc entry remains with an
    // empty cmdline.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, pid, &info, WEXITED | WNOWAIT), 0); // stays a zombie
    EXPECT_EQ(vels::test::ReadFile("/proc/" + std::to_string(pid) + "/cmdline"), "");
    // The kernel puts the name in parentheses in the stat line, so a match that includes them can
    // only come from there.
    EXPECT_EQ(VLIBCProcCmdlineMatch(pid, "(velszombie7)"), 1);
    EXPECT_EQ(VLIBCProcCmdlineMatch(pid, "velszombie8"), 0);
    // Reaping removes the /proc entry. The result is 0 as for a mismatch, but now with an open
    // error.
    waitpid(pid, nullptr, 0);
    VLIBCErrSet(0, "", 0);
    EXPECT_EQ(VLIBCProcCmdlineMatch(pid, "velszombie7"), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

// The machine running the tests may itself be a container: the answer follows the first line
// of the process's own cgroup file (the container cases are in proc_query_sbtest).
TEST(VLIBCProcIsOnHost, FollowsTheFirstCgroupLine) {
    std::string first = vels::test::ReadFile("/proc/self/cgroup");
    // Without a newline find() gives npos and substr() keeps the whole text.
    first = first.substr(0, first.find('\n'));
    ASSERT_FALSE(first.empty());
    const int expected = first.find("docker") == std::string::npos ? 1 : 0;
    EXPECT_EQ(VLIBCProcIsOnHost(getpid()), expected) << first;
    EXPECT_EQ(VLIBCProcIsOnHost(-5), 0);
}

// Returns the pid of a child that has ended and been waited for, so the number no longer names
// that process, not even as a zombie.
pid_t ReapedPid() {
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST(VLIBCProcIsPidAlive, AnswersForSinglePidsOnly) {
    struct Case {
        const char *name;
        int pid;
        int expected;
    };
    const Case cases[] = {
        {"self", getpid(), 1},
        {"reaped child", ReapedPid(), 0},
        // kill(0, 0) and kill(-1, 0) succeed: they address groups of processes.
        {"zero", 0, 0},
        {"minus one", -1, 0},
        {"negative group", -getpgrp(), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VLIBCProcIsPidAlive(c.pid), c.expected) << c.name;
}

TEST(VLIBCProcIsPidAlive, AnotherUsersProcessIsAlive) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    pid_t pid = fork();
    if (pid == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(2);
        // Success needs both halves: the parent is reported alive although a plain kill() on it
        // fails. A wrong answer exits with 1 and a failed switch of user with 2, printed below as
        // raw statuses 256 and 512.
        _exit(VLIBCProcIsPidAlive(getppid()) == 1 && kill(getppid(), 0) != 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(VLIBCProcPidFileRead, ReadsOnlyPidsOfOneProcess) {
    TempDir dir("vels-pidfile");
    struct Case {
        const char *content;
        int expected;
    };
    // 2147483647 is the largest int and still passes. Cut to 32 bits, 4294967295 would turn into
    // -1 and 2147483648 into a negative number; the last row does not even fit 64 bits.
    const Case cases[] = {
        {"123\n", 123},
        {"  77", 77},
        {"2147483647\n", 2147483647},
        {"0\n", 0},
        {"text\n", 0},
        {"", 0},
        {"4294967295\n", 0},
        {"2147483648", 0},
        {"-1\n", 0},
        {"99999999999999999999\n", 0},
    };
    for (const Case &c : cases) {
        WriteFile(dir / "pid", c.content);
        EXPECT_EQ(VLIBCProcPidFileRead((dir / "pid").c_str()), c.expected) << c.content;
    }
    // A file that cannot be read gives -1, while one that holds no usable pid gives 0.
    EXPECT_EQ(VLIBCProcPidFileRead((dir / "missing").c_str()), -1);
    EXPECT_EQ(VLIBCProcPidFileRead(nullptr), -1);
}

TEST(VLIBCProcSignalByPidFile, SignalsTheProcessItNames) {
    TempDir dir("vels-pidfile");
    std::string file = dir / "pid";
    pid_t child = fork();
    if (child == 0) {
        pause();
        _exit(0);
    }
    WriteFile(file, std::to_string(child) + "\n");
    EXPECT_EQ(VLIBCProcIsAliveByPidFile(file.c_str()), 1);
    EXPECT_EQ(VLIBCProcSignalByPidFile(file.c_str(), SIGTERM), 0);
    int status = 0;
    // Shows that SIGTERM ended the child and also reaps it; a zombie would still accept signal 0
    // and could pass for alive below.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(VLIBCProcIsAliveByPidFile(file.c_str()), 0);
    EXPECT_EQ(VLIBCErrGet(), 0x8100);

    // Signal 0 only: a pid that became kill(-1, ...) would reach every process.
    struct Case {
        const char *content;
        int signal;
        int code;
    };
    // The first three rows fail on the file's content, the last on the signal number alone, its
    // pid being valid.
    const Case cases[] = {
        {"0\n", 0, ERR_OPEN_FAILED},
        {"text", 0, ERR_OPEN_FAILED},
        {"4294967295\n", 0, ERR_OPEN_FAILED},
        {"1\n", -1, ERR_BAD_PARAMETERS},
    };
    for (const Case &c : cases) {
        WriteFile(file, c.content);
        VLIBCErrSet(0, "", 0);
        EXPECT_EQ(VLIBCProcSignalByPidFile(file.c_str(), c.signal), -1) << c.content;
        EXPECT_EQ(VLIBCErrGet(), c.code) << c.content;
        // The rows with signal 0 name no single process and so are not alive; the last row names
        // process 1, which is.
        EXPECT_EQ(VLIBCProcIsAliveByPidFile(file.c_str()), c.signal == 0 ? 0 : 1) << c.content;
    }
    EXPECT_EQ(VLIBCProcSignalByPidFile(nullptr, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

// A process of another user may not be signalled but is alive, by its pid as by its pid file.
TEST(VLIBCProcIsAliveByPidFile, AnotherUsersProcessIsAlive) {
    TempDir dir("vels-pidfile");
    std::string file = dir / "pid";
    WriteFile(file, "1\n"); // init, owned by root
    // The child that has given up root must be able to enter the directory and read the file, or
    // it would fail on opening rather than on the signal.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    // Asked from a process without root: as root itself when the test runs without it.
    auto ask = [&] {
        const bool refused = VLIBCProcSignalByPidFile(file.c_str(), 0) == -1 && errno == EPERM;
        return (refused ? 4 : 0) | (VLIBCProcIsAliveByPidFile(file.c_str()) == 1 ? 2 : 0) |
               (VLIBCProcIsPidAlive(1) == 1 ? 1 : 0);
    };
    int seen;
    if (geteuid() != 0) {
        seen = ask();
    } else {
        // Giving up all three user ids cannot be undone, so a child does it and hands its answers
        // back as the exit status; 100 marks a failed switch and can't be mistaken for 7.
        pid_t child = fork();
        if (child == 0) {
            if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
                _exit(100);
            _exit(ask());
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        seen = WEXITSTATUS(status);
    }
    EXPECT_EQ(seen, 7) << "refused " << ((seen & 4) != 0) << ", alive by pid file "
                       << ((seen & 2) != 0) << ", alive by pid " << ((seen & 1) != 0);
}

// Has to exist although it does nothing: the default action of SIGALRM would end the test, and an
// ignored signal would not interrupt the read.
void OnAlarm(int) {}

TEST(VLIBCProcRead, RetryAnInterruptedCallAndKeepErrno) {
    struct sigaction act {
    }, saved{};
    act.sa_handler = OnAlarm; // no SA_RESTART: a blocked read fails with EINTR
    sigaction(SIGALRM, &act, &saved);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t writer = fork();
    if (writer == 0) {
        // The alarm comes after 50 ms and the data after 300 ms, so the read is already blocked
        // when the signal arrives and must be resumed to get its three bytes.
        usleep(300000);
        _exit(VLIBCProcWrite(fds[1], "abc", 3) == 3 ? 0 : 1);
    }
    // With the caller's write end closed, the writer's exit leaves none open, and the second read
    // below reports end of input with 0 instead of blocking.
    close(fds[1]);
    struct itimerval t {};
    t.it_value.tv_usec = 50000;
    setitimer(ITIMER_REAL, &t, nullptr);
    char buf[8] = {};
    // A value set beforehand shows whether the EINTR met on the way leaks out to the caller.
    errno = 4321;
    EXPECT_EQ(VLIBCProcRead(fds[0], buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(errno, 4321);
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(VLIBCProcRead(fds[0], buf, sizeof buf), 0);
    EXPECT_EQ(errno, 4321);
    close(fds[0]);
    sigaction(SIGALRM, &saved, nullptr);

    // A failing call keeps errno too.
    EXPECT_EQ(VLIBCProcRead(fds[0], buf, sizeof buf), -1);
    EXPECT_EQ(errno, 4321);
}

TEST(VLIBCProcRead, RefuseBadArguments) {
    char buf[4];
    struct Case {
        int fd;
        void *buf;
        size_t size;
    };
    // Each row spoils one argument and leaves the others valid, and both the read and the write
    // have to refuse it.
    const Case cases[] = {{-1, buf, 4}, {0, nullptr, 4}, {0, buf, 0}};
    for (const Case &c : cases) {
        VLIBCErrSet(0, "", 0);
        errno = 99;
        EXPECT_EQ(VLIBCProcRead(c.fd, c.buf, c.size), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        // Cleared again so that the code left by the refused read can't stand in for the write's
        // own.
        VLIBCErrSet(0, "", 0);
        EXPECT_EQ(VLIBCProcWrite(c.fd, c.buf, c.size), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_EQ(errno, 99);
    }
}

} // namespace
