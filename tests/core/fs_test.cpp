// File-system queries that need no mounts of their own: type codes, mount state, free space,
// and directory creation in a scratch directory.
#include "fs_internal.h"

#include "support/files.h"

#include <vlibc/error.h>
#include <vlibc/fs.h>
#include <vlibc/list.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

using vels::test::TempDir;
using vels::test::WriteFile;

TEST(FSInfoGet, TypeStringFirstThenMagic) {
    struct Case {
        const char *type;
        uint64_t magic;
        int code;
    } cases[] = {
        {"ext4", 0xEF53, FS_TYPE_EXT4},
        {"ext3", 0xEF53, FS_TYPE_EXT3},
        {"ext2", 0xEF53, FS_TYPE_EXT3},
        {"tmpfs", 0x01021994, FS_TYPE_EXT3},
        {"vfat", 0x4D44, FS_TYPE_FAT},
        {"btrfs", 0x9123683E, FS_TYPE_BTRFS},
        {"fuse.glusterfs", 0x65735546, FS_TYPE_GLUSTERFS},
        {"fuse.ntfs", 0x65735546, FS_TYPE_NTFS},
        {"fuseblk.ntfs", 0x65735546, FS_TYPE_NTFS},
        {"fuse.velsdedup-fused", 0x65735546, FS_TYPE_DEDUP},
        {"cifs", 0xFFFFFFFFFF534D42ull, FS_TYPE_CIFS}, // magic as a sign-extended long
        {"exfat", 0x2011BAB0, FS_TYPE_EXFAT},
        {"fuse.sshfs", 0x65735546, -1},
        {"proc", 0x9FA0, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vlibc::fs::TypeCode(c.type, c.magic), c.code) << c.type;
}

TEST(StateFromOptions, ReadOnlyOrCorrupt) {
    EXPECT_EQ(vlibc::fs::StateFromOptions("ro,relatime"), FS_STATE_RO);
    EXPECT_EQ(vlibc::fs::StateFromOptions("rw,relatime,corrupt"), FS_STATE_RO);
    EXPECT_EQ(vlibc::fs::StateFromOptions("rw,relatime"), FS_STATE_RW);
}

TEST(VLIBFSGetAvailSize, StatfsOfPathAndNull) {
    TempDir dir;
    // Other programs may write to this file system meanwhile: compare only a call during which
    // its free space stood still.
    auto avail = [&] {
        struct statfs st {};
        EXPECT_EQ(statfs(dir.path().c_str(), &st), 0);
        return static_cast<uint64_t>(st.f_bsize) * st.f_bavail;
    };
    bool compared = false;
    for (int attempt = 0; attempt < 1000 && !compared; ++attempt) {
        const uint64_t before = avail();
        const uint64_t got = VLIBFSGetAvailSize(dir.path().c_str());
        if (avail() != before)
            continue;
        EXPECT_EQ(got, before);
        compared = true;
    }
    EXPECT_TRUE(compared) << "the free space never stood still";
    EXPECT_EQ(VLIBFSGetAvailSize(nullptr), 0u);
    EXPECT_EQ(VLIBFSGetAvailSize((dir / "missing").c_str()), 0u);
}

TEST(FSInfoGet, NotAMountPointAndBadArguments) {
    TempDir dir;
    FS_INFO *info = reinterpret_cast<FS_INFO *>(0x1);
    EXPECT_EQ(FSInfoGet(dir.path().c_str(), &info), 0);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(FSInfoGet(nullptr, &info), -1);
    EXPECT_EQ(FSInfoGet(dir.path().c_str(), nullptr), -1);
    FS_INFO **all = reinterpret_cast<FS_INFO **>(0x1);
    EXPECT_EQ(FSInfoGetAll(nullptr, &all), -1);
    EXPECT_EQ(all, nullptr);
}

TEST(VLIBFSPathEnum, NeedsAList) {
    EXPECT_EQ(VLIBFSPathEnum(nullptr, nullptr), -1);
    VLIBSZLIST *none = nullptr;
    EXPECT_EQ(VLIBFSPathEnum(nullptr, &none), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

// Named after the function, which its tests therefore call as ::VELSFSMkdirP.
class VELSFSMkdirP : public ::testing::Test {
  protected:
    TempDir dir;
    std::string P(const std::string &rel) const { return dir / rel; }
    static bool IsDir(const std::string &p) {
        struct stat st {};
        return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
};

TEST_F(VELSFSMkdirP, RelativePathCreatesEveryParent) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const char *path = "a/b/c";
    const char *pos = nullptr;
    int rc = ::VELSFSMkdirP(path, &pos, 0, static_cast<uid_t>(-1), static_cast<gid_t>(-1),
                            static_cast<mode_t>(-1));
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(pos, path + 5);
    EXPECT_TRUE(IsDir(P("a/b/c")));
}

TEST_F(VELSFSMkdirP, TrailingSlashEndsTheLastComponent) {
    std::string path = P("x/y/");
    const char *pos = nullptr;
    EXPECT_EQ(::VELSFSMkdirP(path.c_str(), &pos, 0, -1, -1, -1), 0);
    EXPECT_EQ(pos, path.c_str() + path.size() - 1);
    EXPECT_TRUE(IsDir(P("x/y")));
}

TEST_F(VELSFSMkdirP, NonDirectoryInTheWay) {
    WriteFile(P("f"), "data");
    struct Case {
        std::string path;
        size_t failAt; // offset of the failure position in path
        int err;
        int code;
    } cases[] = {
        {P("f/y"), P("f").size(), ENOTDIR, ERR_NOT_DIRECTORY},
        {P("f"), P("f").size(), EEXIST, ERR_FILE_EXISTS},
    };
    for (const auto &c : cases) {
        const char *pos = nullptr;
        errno = 0;
        EXPECT_EQ(::VELSFSMkdirP(c.path.c_str(), &pos, 0, -1, -1, -1), -1) << c.path;
        EXPECT_EQ(errno, c.err) << c.path;
        EXPECT_EQ(VLIBCErrGet(), c.code) << c.path;
        EXPECT_EQ(pos, c.path.c_str() + c.failAt) << c.path;
    }
    EXPECT_EQ(vels::test::ReadFile(P("f")), "data");
}

TEST_F(VELSFSMkdirP, ReplaceTurnsAFileIntoADirectory) {
    WriteFile(P("f"), "data");
    EXPECT_EQ(::VELSFSMkdirP(P("f/g").c_str(), nullptr, 1, -1, -1, -1), 0);
    EXPECT_TRUE(IsDir(P("f/g")));
}

TEST_F(VELSFSMkdirP, ExactModeIgnoresUmaskAndRestoresIt) {
    mode_t old = umask(077);
    int rc = ::VELSFSMkdirP(P("m/n").c_str(), nullptr, 0, -1, -1, 0775);
    mode_t after = umask(old);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(after, 077u);
    struct stat st {};
    ASSERT_EQ(stat(P("m/n").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0775u);
}

TEST_F(VELSFSMkdirP, OwnerOfNewDirectoriesOnly) {
    if (geteuid() != 0)
        GTEST_SKIP() << "changing owners needs root";
    ASSERT_EQ(::VELSFSMkdirP(P("o").c_str(), nullptr, 0, -1, -1, -1), 0);
    ASSERT_EQ(::VELSFSMkdirP(P("o/p/q").c_str(), nullptr, 0, 4321, static_cast<gid_t>(-1), -1), 0);
    struct stat o {
    }, q{};
    ASSERT_EQ(stat(P("o").c_str(), &o), 0);
    ASSERT_EQ(stat(P("o/p/q").c_str(), &q), 0);
    EXPECT_EQ(o.st_uid, 0u);
    EXPECT_EQ(q.st_uid, 4321u);
    EXPECT_EQ(q.st_gid, getegid());
}

TEST_F(VELSFSMkdirP, EmptyOrNullPath) {
    EXPECT_EQ(::VELSFSMkdirP(nullptr, nullptr, 0, -1, -1, -1), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(::VELSFSMkdirP("", nullptr, 0, -1, -1, -1), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

} // namespace
