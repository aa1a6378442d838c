// VLIBCFileOpenTrusted on what may be found under a name in /tmp, each in the appliance sandbox.
#include "support/files.h"
#include "support/sandbox.h"

#include <vlibc/trusted_file.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vt = vels::test;

namespace {

const char *const kPath = "/tmp/vels-trusted";

// chmod sets the exact bits whatever umask the file was created under. A failed ASSERT in this
// helper returns from the helper alone, so the calling test goes on.
void RootFile(mode_t mode) {
    vt::WriteFile(kPath, "text\n");
    ASSERT_EQ(chmod(kPath, mode), 0);
}

// What is found under the name.
enum class Plant { None, RootFile, UserFile, GroupOwnedFile, Link, DanglingLink, Fifo, Directory };

// The name must be free on entry, since symlink, mkfifo and mkdir fail with EEXIST on a taken one;
// both loops below clear it first. The umask still cuts the mode given to mkfifo and mkdir.
void PlantAt(Plant plant, mode_t mode) {
    switch (plant) {
    case Plant::None:
        break;
    case Plant::RootFile:
        RootFile(mode);
        break;
    case Plant::UserFile:
        RootFile(mode);
        ASSERT_EQ(chown(kPath, 1000, 1000), 0);
        break;
    case Plant::GroupOwnedFile:
        RootFile(mode);
        ASSERT_EQ(chown(kPath, 0, 1000), 0);
        break;
    case Plant::Link:
        // The target has a mode that is accepted when the file is opened directly, so the refusal
        // has to come from the link itself.
        vt::WriteFile("/var/target", "x");
        ASSERT_EQ(chmod("/var/target", mode), 0);
        ASSERT_EQ(symlink("/var/target", kPath), 0);
        break;
    case Plant::DanglingLink:
        // The target does not exist, so an open with O_CREAT that followed the link would create
        // it; the loop checks for that after the call.
        ASSERT_EQ(symlink("/var/victim", kPath), 0);
        break;
    case Plant::Fifo:
        ASSERT_EQ(mkfifo(kPath, mode), 0);
        break;
    case Plant::Directory:
        ASSERT_EQ(mkdir(kPath, mode), 0);
        break;
    }
}

struct OpenCase {
    const char *name;
    Plant plant;
    // Mode of the planted entry. A file the call creates gets the fixed 0644 passed in the loop.
    mode_t mode;
    int flags;
    int error; // 0: opened
};

TEST(VLIBCFileOpenTrusted, OpensOnlyRootsOwnRegularFile) {
    VELS_REQUIRE_SANDBOX();
    // One write bit is enough for EPERM: 0664 adds 0020 to the accepted 0644, and 0602 adds 0002
    // to the accepted 0600. The read-only fifo has no writer, so an open that waited for one would
    // hang here.
    const OpenCase cases[] = {
        {"root 0644", Plant::RootFile, 0644, O_RDONLY, 0},
        {"root 0600 read-write", Plant::RootFile, 0600, O_RDWR, 0},
        {"root 0444 with O_CREAT", Plant::RootFile, 0444, O_RDONLY | O_CREAT, 0},
        {"missing, created", Plant::None, 0, O_RDWR | O_CREAT, 0},
        {"root's, another group", Plant::GroupOwnedFile, 0644, O_RDONLY, 0},
        {"root 0666", Plant::RootFile, 0666, O_RDONLY, EPERM},
        {"root 0664", Plant::RootFile, 0664, O_RDONLY, EPERM},
        {"root 0602", Plant::RootFile, 0602, O_RDONLY, EPERM},
        {"another owner's", Plant::UserFile, 0644, O_RDONLY, EPERM},
        {"another group's writable", Plant::GroupOwnedFile, 0664, O_RDONLY, EPERM},
        {"link to root's file", Plant::Link, 0644, O_RDONLY, ELOOP},
        {"dangling link, O_CREAT", Plant::DanglingLink, 0, O_RDWR | O_CREAT, ELOOP},
        {"fifo", Plant::Fifo, 0644, O_RDONLY, EPERM},
        {"fifo read-write", Plant::Fifo, 0644, O_RDWR, EPERM},
        {"directory", Plant::Directory, 0755, O_RDONLY, EPERM},
        {"missing", Plant::None, 0, O_RDONLY, ENOENT},
        {"other flags", Plant::RootFile, 0644, O_RDONLY | O_TRUNC, EINVAL},
    };
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(c.name);
        // unlink does not take a directory and rmdir takes nothing else, so both are tried and
        // their failures ignored.
        unlink(kPath);
        rmdir(kPath);
        unlink("/var/victim");
        PlantAt(c.plant, c.mode);
        // The cleanup above may leave ENOENT in errno, which would satisfy the "missing" row
        // without the call having set it.
        errno = 0;
        const int fd = VLIBCFileOpenTrusted(kPath, c.flags, 0644);
        if (c.error != 0) {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.error);
        } else {
            ASSERT_GE(fd, 0);
            // Blocking again for the reader, and not handed to children.
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
            close(fd);
        }
        EXPECT_FALSE(vt::FileExists("/var/victim"));
    }
}

TEST(VLIBCFileOpenTrusted, CreatesWithTheModeGiven) {
    VELS_REQUIRE_SANDBOX();
    unlink(kPath);
    // The umask is cleared so that the mode depends on the argument alone; 077, for example, would
    // turn 0644 into 0600. It belongs to the whole process and is put back before the first
    // ASSERT, which could return early.
    const mode_t saved = umask(0);
    vlibc::UniqueFd fd = vlibc::TrustedFileOpen(kPath, O_RDWR | O_CREAT, 0644);
    umask(saved);
    ASSERT_TRUE(fd);
    struct stat st;
    ASSERT_EQ(fstat(fd.get(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(VLIBCFileOpenTrusted, StreamReadsAndWrites) {
    VELS_REQUIRE_SANDBOX();
    RootFile(0644);
    vlibc::UniqueFile in = vlibc::TrustedFileStream(kPath);
    ASSERT_TRUE(in);
    char line[16] = "";
    ASSERT_NE(fgets(line, sizeof line, in.get()), nullptr);
    EXPECT_STREQ(line, "text\n");
    vlibc::UniqueFile rw = vlibc::TrustedFileStream(kPath, O_RDWR);
    ASSERT_TRUE(rw);
    EXPECT_GE(fputs("TEXT", rw.get()), 0);
    // Closing the stream flushes its buffer; before that the file may still read "text". The four
    // letters overwrite the first four bytes and the old newline stays, which shows that O_RDWR
    // neither truncates nor appends.
    rw.reset();
    EXPECT_EQ(vt::ReadFile(kPath), "TEXT\n");
}

TEST(VLIBCDirIsTrusted, OnlyRootsDirectoryThatNobodyElseWrites) {
    VELS_REQUIRE_SANDBOX();
    struct DirCase {
        const char *name;
        Plant plant;
        mode_t mode;
        uid_t owner;
        int trusted;
    };
    const DirCase cases[] = {
        {"root 0755", Plant::Directory, 0755, 0, 1},
        {"root 0700", Plant::Directory, 0700, 0, 1},
        {"root 0775", Plant::Directory, 0775, 0, 0},
        {"root 1777", Plant::Directory, 01777, 0, 0},
        {"another owner's 0755", Plant::Directory, 0755, 1000, 0},
        {"link to a root directory", Plant::Link, 0755, 0, 0},
        {"regular file", Plant::RootFile, 0644, 0, 0},
        {"missing", Plant::None, 0, 0, 0},
    };
    for (const DirCase &c : cases) {
        SCOPED_TRACE(c.name);
        unlink(kPath);
        rmdir(kPath);
        // PlantAt links to a regular file, which would be refused for its type anyway. Here the
        // target is a root directory with mode 0755, so the link is the one reason left for the
        // answer 0.
        if (c.plant == Plant::Link) {
            rmdir("/var/rootdir");
            ASSERT_EQ(mkdir("/var/rootdir", c.mode), 0);
            ASSERT_EQ(symlink("/var/rootdir", kPath), 0);
        } else {
            PlantAt(c.plant, c.mode);
        }
        if (c.plant == Plant::Directory) {
            ASSERT_EQ(chmod(kPath, c.mode), 0); // past the umask
            ASSERT_EQ(chown(kPath, c.owner, c.owner), 0);
        }
        EXPECT_EQ(VLIBCDirIsTrusted(kPath), c.trusted);
    }
    EXPECT_EQ(VLIBCDirIsTrusted(nullptr), 0);
}

} // namespace
