// Named locks on the appliance's real lock files, across processes.
#include <vlibc/error.h>
#include <vlibc/lock.h>

#include "core/file_write_support.h"
#include "core/lock_holder.h"
#include "support/files.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using vels::test::LockHolder;
using vels::test::OtherProcessCanLock;

namespace {

const std::string kDir = "/run/velssdk/lock";
const std::string kHostFile = kDir + "/lock_host";
const std::string kVelsinfoFile = kDir + "/lock_velsinfo";

const VLIBC_FILE_LOCK &Entry(int bit) {
    const VLIBC_FILE_LOCK *e = VLIBCFileLockTableGet();
    while (e->type != 0 && e->type != bit)
        ++e;
    return *e;
}

// The lock directory exists on the appliance; the library only fills it.
void MakeLockDir() {
    vels::test::MkdirP(kDir);
}

TEST(VLIBCFileLockCheckDir, CreatesEveryMissingLockFileReadOnly) {
    VELS_REQUIRE_SANDBOX();
    MakeLockDir();
    vels::test::WriteFile(kHostFile, "kept", 0600);
    ASSERT_EQ(VLIBCFileLockCheckDir(), 0);
    for (const VLIBC_FILE_LOCK *e = VLIBCFileLockTableGet(); e->type != 0; ++e) {
        SCOPED_TRACE(e->path);
        struct stat st;
        ASSERT_EQ(lstat(e->path, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        if (kHostFile != e->path) {
            EXPECT_EQ(st.st_mode & 07777, 0444u);
        }
    }
    // An existing lock file is left as it is.
    EXPECT_EQ(vels::test::ReadFile(kHostFile), "kept");
}

TEST(VLIBCFileLockCheckDir, FailsWithoutTheDirectory) {
    VELS_REQUIRE_SANDBOX();
    EXPECT_EQ(VLIBCFileLockCheckDir(), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(VLIBCFileLock(VLIBC_LOCK_HOST | LOCK_EX, 0), -1);
}

// Something other than a regular file in a lock file's place is neither followed (a link would
// create its target) nor waited on (opening a FIFO for writing blocks until a reader comes).
TEST(VLIBCFileLockCheckDir, NeitherFollowsLinksNorBlocksOnFifos) {
    VELS_REQUIRE_SANDBOX();
    MakeLockDir();
    ASSERT_EQ(symlink("/tmp/planted", (kDir + "/lock_pw").c_str()), 0);
    EXPECT_EQ(VLIBCFileLockCheckDir(), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_FALSE(vels::test::FileExists("/tmp/planted"));

    ASSERT_EQ(unlink((kDir + "/lock_pw").c_str()), 0);
    ASSERT_EQ(mkfifo(kHostFile.c_str(), 0600), 0);
    EXPECT_EQ(VLIBCFileLockCheckDir(), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

TEST(VLIBCFileLock, NestedTakesOpenOnceAndReleaseOnTheLast) {
    VELS_REQUIRE_SANDBOX();
    MakeLockDir();
    const VLIBC_FILE_LOCK &host = Entry(VLIBC_LOCK_HOST);
    ASSERT_EQ(VLIBCFileLock(VLIBC_LOCK_HOST | LOCK_EX, 0), 0);
    FILE *first = host.stream;
    ASSERT_NE(first, nullptr);
    EXPECT_NE(fcntl(fileno(first), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(host.mode, LOCK_EX);
    ASSERT_EQ(VLIBCFileLock(VLIBC_LOCK_HOST | LOCK_EX, 0), 0);
    EXPECT_EQ(host.stream, first);
    EXPECT_EQ(host.count, 2);

    EXPECT_EQ(VLIBCFileUnlock(VLIBC_LOCK_HOST), 0);
    EXPECT_EQ(host.count, 1);
    EXPECT_FALSE(OtherProcessCanLock(kHostFile, LOCK_SH));
    EXPECT_EQ(VLIBCFileUnlock(VLIBC_LOCK_HOST), 0);
    EXPECT_EQ(host.stream, nullptr);
    EXPECT_EQ(host.count, 0);
    EXPECT_TRUE(OtherProcessCanLock(kHostFile, LOCK_EX));
    // Releasing what is not held is no failure.
    EXPECT_EQ(VLIBCFileUnlock(VLIBC_LOCK_HOST | VLIBC_LOCK_SFTP_CURRLOG), 0);
}

TEST(VLIBCFileLock, TakesSeveralLocksInOneRequest) {
    VELS_REQUIRE_SANDBOX();
    MakeLockDir();
    const int bits = VLIBC_LOCK_VELSINFO | VLIBC_LOCK_HOST | VLIBC_LOCK_SFTP_CURRLOG;
    ASSERT_EQ(VLIBCFileLock(bits | LOCK_EX | LOCK_NB, 0), 0);
    for (int bit : {VLIBC_LOCK_VELSINFO, VLIBC_LOCK_HOST, VLIBC_LOCK_SFTP_CURRLOG})
        EXPECT_EQ(Entry(bit).count, 1) << bit;
    EXPECT_FALSE(OtherProcessCanLock(kDir + "/lock_sftp_currlog", LOCK_SH));
    EXPECT_EQ(Entry(VLIBC_LOCK_PW).stream, nullptr);
    EXPECT_EQ(VLIBCFileUnlock(bits), 0);
    EXPECT_TRUE(OtherProcessCanLock(kDir + "/lock_sftp_currlog", LOCK_EX));
}

struct CrossCase {
    const char *name;
    int holderOp;
    int holdMs; // 0: holds throughout
    int requestOp;
    int timeout;
    int result;
};

void PrintTo(const CrossCase &c, std::ostream *os) {
    *os << c.name;
}

class VLIBCFileLockAcrossProcesses : public ::testing::TestWithParam<CrossCase> {};

TEST_P(VLIBCFileLockAcrossProcesses, AgainstAForkedHolder) {
    VELS_REQUIRE_SANDBOX();
    const CrossCase &c = GetParam();
    MakeLockDir();
    ASSERT_EQ(VLIBCFileLockCheckDir(), 0);
    LockHolder holder(kHostFile, c.holderOp, c.holdMs);
    ASSERT_TRUE(holder.held());
    VLIBCErrSet(0, nullptr, 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(VLIBCFileLock(VLIBC_LOCK_HOST | c.requestOp, c.timeout), c.result);
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const VLIBC_FILE_LOCK &host = Entry(VLIBC_LOCK_HOST);
    if (c.result == 0) {
        EXPECT_EQ(host.count, 1);
        EXPECT_EQ(VLIBCFileUnlock(VLIBC_LOCK_HOST), 0);
    } else {
        EXPECT_EQ(VLIBCErrGet(), ERR_LOCK_FAILED);
        EXPECT_EQ(host.stream, nullptr) << "a failed request keeps nothing open";
        EXPECT_EQ(host.count, 0);
        if (c.timeout > 0) {
            EXPECT_GE(waited, c.timeout - 0.1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    core_lock_sb, VLIBCFileLockAcrossProcesses,
    ::testing::Values(
        CrossCase{"SharedBesideShared", LOCK_SH, 0, LOCK_SH | LOCK_NB, 0, 0},
        CrossCase{"ExclusiveTryOnce", LOCK_EX, 0, LOCK_EX | LOCK_NB, 0, -1},
        CrossCase{"SharedTryOnceBesideExclusive", LOCK_EX, 0, LOCK_SH | LOCK_NB, 0, -1},
        CrossCase{"ExclusiveOneSecond", LOCK_EX, 0, LOCK_EX | LOCK_NB, 1, -1},
        // One try misses a holder that lets go later; a time-out polls until it does (300 ms).
        CrossCase{"TryOnceDoesNotWait", LOCK_EX, 2000, LOCK_EX | LOCK_NB, 0, -1},
        CrossCase{"PollsUntilHolderLetsGo", LOCK_EX, 300, LOCK_EX | LOCK_NB, 2, 0},
        CrossCase{"BlockingTakeWaitsForHolder", LOCK_EX, 300, LOCK_EX, 0, 0}),
    [](const auto &tc) { return std::string(tc.param.name); });

// A request for several locks that fails on one of them gives back only what it took itself: a
// lock the caller held before the call stays held with its count.
TEST(VLIBCFileLock, FailedMultiLockKeepsLocksHeldBefore) {
    VELS_REQUIRE_SANDBOX();
    MakeLockDir();
    ASSERT_EQ(VLIBCFileLock(VLIBC_LOCK_VELSINFO | LOCK_EX, 0), 0);
    LockHolder holder(kHostFile, LOCK_EX);
    ASSERT_TRUE(holder.held());

    // The velsinfo entry comes first in the table, so it is counted before the host lock fails.
    EXPECT_EQ(VLIBCFileLock(VLIBC_LOCK_VELSINFO | VLIBC_LOCK_HOST | LOCK_EX | LOCK_NB, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_LOCK_FAILED);
    const VLIBC_FILE_LOCK &velsinfo = Entry(VLIBC_LOCK_VELSINFO);
    EXPECT_NE(velsinfo.stream, nullptr);
    EXPECT_EQ(velsinfo.count, 1);
    EXPECT_FALSE(OtherProcessCanLock(kVelsinfoFile, LOCK_SH));
    EXPECT_EQ(Entry(VLIBC_LOCK_HOST).stream, nullptr);

    EXPECT_EQ(VLIBCFileUnlock(VLIBC_LOCK_VELSINFO), 0);
    EXPECT_TRUE(OtherProcessCanLock(kVelsinfoFile, LOCK_EX));
}

// A lock file that exists but cannot be opened (here: by an unprivileged caller) is never got:
// the request is retried until its time-out, fails with ERR_LOCK_FAILED and keeps none of the
// other locks it took on the way.
TEST(VLIBCFileLock, UnopenableLockFileFailsAtTheTimeOut) {
    VELS_REQUIRE_SANDBOX();
    MakeLockDir();
    ASSERT_EQ(VLIBCFileLockCheckDir(), 0);
    ASSERT_EQ(chmod(kHostFile.c_str(), 0), 0);
    for (int timeout : {0, 1}) {
        SCOPED_TRACE(timeout);
        int rc = vels::test::InChild([&] {
            const uid_t nobody = 65534;
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
                return 100;
            auto start = std::chrono::steady_clock::now();
            if (VLIBCFileLock(VLIBC_LOCK_VELSINFO | VLIBC_LOCK_HOST | LOCK_SH | LOCK_NB, timeout) !=
                -1)
                return 1;
            double waited =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (VLIBCErrGet() != ERR_LOCK_FAILED)
                return 2;
            if (waited < timeout - 0.1)
                return 3;
            const VLIBC_FILE_LOCK &velsinfo = Entry(VLIBC_LOCK_VELSINFO);
            if (velsinfo.stream != nullptr || velsinfo.count != 0)
                return 4;
            return 0;
        });
        EXPECT_EQ(rc, 0) << "1: granted; 2: wrong code; 3: returned early; 4: a lock kept";
        EXPECT_TRUE(OtherProcessCanLock(kVelsinfoFile, LOCK_EX));
    }
}

TEST(VLIBCFileLock, SharedNonBlockingHoldIsNotTurnedExclusive) {
    VELS_REQUIRE_SANDBOX();
    MakeLockDir();
    ASSERT_EQ(VLIBCFileLock(VLIBC_LOCK_HOST | LOCK_SH | LOCK_NB, 0), 0);
    EXPECT_EQ(VLIBCFileLock(VLIBC_LOCK_HOST | LOCK_EX | LOCK_NB, 5), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_LOCK_FAILED);
    const VLIBC_FILE_LOCK &host = Entry(VLIBC_LOCK_HOST);
    EXPECT_EQ(host.count, 1);
    EXPECT_EQ(host.mode, LOCK_SH | LOCK_NB);
    EXPECT_TRUE(OtherProcessCanLock(kHostFile, LOCK_SH));
    EXPECT_FALSE(OtherProcessCanLock(kHostFile, LOCK_EX));
    EXPECT_EQ(VLIBCFileUnlock(VLIBC_LOCK_HOST), 0);
}

// A forked child starts with an empty table, and forgetting the parent's locks there does not
// release them: the parent still holds the lock after the child has gone.
TEST(VLIBCFileLock, ForkedChildHoldsNothingAndParentKeepsItsLock) {
    VELS_REQUIRE_SANDBOX();
    MakeLockDir();
    ASSERT_EQ(VLIBCFileLock(VLIBC_LOCK_HOST | LOCK_EX, 0), 0);
    ASSERT_EQ(VLIBCFileLock(VLIBC_LOCK_HOST | LOCK_EX, 0), 0);
    pid_t pid = fork();
    if (pid == 0) {
        int bad = 0;
        for (const VLIBC_FILE_LOCK *e = VLIBCFileLockTableGet(); e->type != 0; ++e)
            if (e->stream != nullptr || e->count != 0 || e->mode != 0)
                bad = 1;
        // The child is another holder now: the parent's lock keeps it out.
        if (VLIBCFileLock(VLIBC_LOCK_HOST | LOCK_EX | LOCK_NB, 0) != -1)
            bad |= 2;
        _exit(bad);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Entry(VLIBC_LOCK_HOST).count, 2);
    EXPECT_FALSE(OtherProcessCanLock(kHostFile, LOCK_SH));
    EXPECT_EQ(VLIBCFileUnlock(VLIBC_LOCK_HOST), 0);
    EXPECT_EQ(VLIBCFileUnlock(VLIBC_LOCK_HOST), 0);
    EXPECT_TRUE(OtherProcessCanLock(kHostFile, LOCK_EX));
}

} // namespace
