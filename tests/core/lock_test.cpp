// Locks on arbitrary files, the named-lock table's layout and the refusal of bad requests.
// Named locks on their real lock files are exercised in lock_sbtest.cpp.
#include <vlibc/error.h>
#include <vlibc/lock.h>

#include "core/lock_holder.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using vels::test::LockHolder;
using vels::test::OtherProcessCanLock;
using vels::test::TempDir;

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct ByFileCase {
    const char *name;
    int holderOp; // 0: nobody else holds the file
    int holdMs;   // the holder lets go on its own after this long (0: it holds throughout)
    int exclusive;
    int timeout;
    int result;
};

void PrintTo(const ByFileCase &c, std::ostream *os) {
    *os << c.name;
}

class VLIBCFileLockTimeByFileAcrossProcesses : public ::testing::TestWithParam<ByFileCase> {};

TEST_P(VLIBCFileLockTimeByFileAcrossProcesses, AgainstAnotherProcess) {
    const ByFileCase &c = GetParam();
    TempDir dir("vels-lock");
    std::string path = dir / "lockfile";
    vels::test::WriteFile(path, "");
    std::unique_ptr<LockHolder> holder;
    if (c.holderOp != 0) {
        holder = std::make_unique<LockHolder>(path, c.holderOp, c.holdMs);
        ASSERT_TRUE(holder->held());
    }
    VLIBCErrSet(0, nullptr, 0);
    int fd = -1;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(VLIBCFileLockTimeByFile(path.c_str(), c.exclusive, c.timeout, &fd), c.result);
    double waited = SecondsSince(start);
    ASSERT_GE(fd, 0);
    // The descriptor is the caller's to close in either outcome.
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    if (c.result == 0) {
        EXPECT_EQ(VLIBCErrGet(), ERR_LOCK_FAILED);
        if (c.timeout > 0) {
            EXPECT_GE(waited, c.timeout - 0.1);
        }
    } else if (c.exclusive) {
        EXPECT_FALSE(OtherProcessCanLock(path, LOCK_SH));
    }
    EXPECT_EQ(VLIBCFileUnlockByFile(fd), 1);
    if (holder)
        holder->Release();
    EXPECT_TRUE(OtherProcessCanLock(path, LOCK_EX));
}

INSTANTIATE_TEST_SUITE_P(
    core_lock, VLIBCFileLockTimeByFileAcrossProcesses,
    ::testing::Values(ByFileCase{"FreeExclusive", 0, 0, 1, 0, 1},
                      ByFileCase{"SharedBesideShared", LOCK_SH, 0, 0, 0, 1},
                      ByFileCase{"ExclusiveBesideSharedTryOnce", LOCK_SH, 0, 1, 0, 0},
                      ByFileCase{"SharedBesideExclusiveTryOnce", LOCK_EX, 0, 0, 0, 0},
                      ByFileCase{"ExclusiveBesideExclusiveOneSecond", LOCK_EX, 0, 1, 1, 0},
                      // One try only: a holder that lets go two seconds later is not waited for...
                      ByFileCase{"TryOnceDoesNotWait", LOCK_EX, 2000, 1, 0, 0},
                      // ...while a time-out polls until the holder lets go (here after 300 ms).
                      ByFileCase{"PollsUntilHolderLetsGo", LOCK_EX, 300, 1, 2, 1}),
    [](const auto &tc) { return std::string(tc.param.name); });

TEST(VLIBCFileLockTimeByFile, CreatesMissingFileCloseOnExec) {
    TempDir dir("vels-lock");
    std::string path = dir / "new.lock";
    int fd = -1;
    ASSERT_EQ(VLIBCFileLockTimeByFile(path.c_str(), 1, 0, &fd), 1);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0022, 0u) << "created no wider than 0644";
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(VLIBCFileUnlockByFile(fd), 1);
}

TEST(VLIBCFileLockTimeByFile, RefusesBadArgumentsAndLinks) {
    TempDir dir("vels-lock");
    int fd = -1;
    EXPECT_EQ(VLIBCFileLockTimeByFile(nullptr, 1, 0, &fd), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCFileLockTimeByFile((dir / "x").c_str(), 1, 0, nullptr), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCFileLockTimeByFile((dir / "no/such/dir").c_str(), 1, 0, &fd), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);

    // A planted link must not make the lock create or open its target.
    std::string target = dir / "target";
    ASSERT_EQ(symlink(target.c_str(), (dir / "link").c_str()), 0);
    EXPECT_EQ(VLIBCFileLockTimeByFile((dir / "link").c_str(), 1, 0, &fd), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_FALSE(vels::test::FileExists(target));
}

TEST(VLIBCFileLockTimeByFile, UnlockRefusesBadDescriptors) {
    EXPECT_EQ(VLIBCFileUnlockByFile(-1), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(VLIBCFileUnlockByFile(fd), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_UNLOCK_FAILED);
}

// The table's order, bits and files are shared with every other program of the appliance.
TEST(VLIBCFileLockTableGet, HoldsTheTwentyEightLockFilesInOrder) {
    static const struct {
        unsigned bit;
        const char *file;
    } kExpected[] = {
        {0x800, "lock_velsinfo"},
        {0x10, "lock_pw"},
        {0x20, "lock_gr"},
        {0x80, "lock_rc"},
        {0x100, "lock_host"},
        {0x40, "lock_smb"},
        {0x200, "lock_exports"},
        {0x400, "lock_nw"},
        {0x1000, "lock_apple"},
        {0x2000, "lock_snmp"},
        {0x4000, "lock_win"},
        {0x8000, "lock_tapebkp"},
        {0x10000, "lock_connect"},
        {0x20000, "lock_usbidmap"},
        {0x40000, "lock_duseruid"},
        {0x80000, "lock_dusergid"},
        {0x100000, "lock_fstab"},
        {0x200000, "lock_hotswap"},
        {0x400000, "lock_space"},
        {0x800000, "lock_ttys1"},
        {0x1000000, "lock_srvmgr"},
        {0x2000000, "lock_velsmount"},
        {0x4000000, "lock_lunbkptask"},
        {0x8000000, "lock_lunbkp_env"},
        {0x10000000, "lock_pkg"},
        {0x20000000, "lock_ftp_currlog"},
        {0x40000000, "lock_sshd_refernce"},
        {0x80000000u, "lock_sftp_currlog"},
    };
    const VLIBC_FILE_LOCK *table = VLIBCFileLockTableGet();
    ASSERT_NE(table, nullptr);
    size_t i = 0;
    for (const auto &want : kExpected) {
        SCOPED_TRACE(want.file);
        EXPECT_EQ(static_cast<unsigned>(table[i].type), want.bit);
        EXPECT_EQ(std::string(table[i].path), std::string("/run/velssdk/lock/") + want.file);
        EXPECT_EQ(table[i].stream, nullptr);
        EXPECT_EQ(table[i].count, 0);
        ++i;
    }
    EXPECT_EQ(table[i].type, 0);
}

// A request whose low four bits are no lock operation can never be granted: it is refused at
// once rather than retried until the time-out (or, with -1, for ever).
TEST(VLIBCFileLock, RefusesOperationWordsThatAreNoLockOperation) {
    const int kBadOps[] = {
        0,  LOCK_NB, LOCK_UN, LOCK_UN | LOCK_NB, LOCK_SH | LOCK_EX, LOCK_SH | LOCK_EX | LOCK_NB,
        0xF};
    for (int op : kBadOps) {
        SCOPED_TRACE(op);
        VLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(VLIBCFileLock(VLIBC_LOCK_HOST | op, 0), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    }
}

} // namespace
