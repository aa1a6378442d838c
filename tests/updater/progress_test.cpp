// The locked writer of the progress and message files, on files of a temporary directory.
#include <updt/progress.h>

#include <gtest/gtest.h>

#include "support/files.h"

#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vels::test::FileExists;
using vels::test::ReadFile;
using vels::test::TempDir;
using vels::test::WriteFile;

// A child process that holds an exclusive flock on path until it is destroyed.
class ForeignLock {
  public:
    explicit ForeignLock(const std::string &path) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            int fd = open(path.c_str(), O_RDWR);
            if (fd < 0 || flock(fd, LOCK_EX) != 0)
                _exit(1);
            char c = 'x';
            (void)!write(ready[1], &c, 1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char c = 0;
        held_ = read(ready[0], &c, 1) == 1;
        close(ready[0]);
    }
    ForeignLock(const ForeignLock &) = delete;
    ForeignLock &operator=(const ForeignLock &) = delete;
    ~ForeignLock() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool held() const { return held_; }

  private:
    pid_t pid_ = -1;
    bool held_ = false;
};

struct OverwriteCase {
    const char *name;
    const char *before; // nullptr: no file
    const char *text;
    const char *after;
};

[[maybe_unused]] void PrintTo(const OverwriteCase &c, std::ostream *os) {
    *os << c.name;
}

class WriteFileLockedOverwrite : public testing::TestWithParam<OverwriteCase> {};

TEST_P(WriteFileLockedOverwrite, WritesOverTheStartWithoutTruncating) {
    const OverwriteCase &c = GetParam();
    TempDir dir;
    std::string path = dir / "progress";
    if (c.before != nullptr)
        WriteFile(path, c.before);
    EXPECT_EQ(UPDTWriteFileLocked(path.c_str(), c.text, 1), 0);
    EXPECT_EQ(ReadFile(path), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    updater, WriteFileLockedOverwrite,
    testing::Values(
        OverwriteCase{"MissingFileIsCreated", nullptr, "A:10:      ", "A:10:      "},
        // The blanks of the shorter line cover the old value: no digit stays behind.
        OverwriteCase{"ShorterLineLeavesNoDigit", "P:100:      ", "C:0:      ", "C:0:        "},
        OverwriteCase{"LongerLineReplacesAll", "C:0:      ", "P:100:      ", "P:100:      "}),
    [](const testing::TestParamInfo<OverwriteCase> &tp) { return std::string(tp.param.name); });

TEST(WriteFileLocked, MissingFileIsCreatedWithMode0644) {
    TempDir dir;
    std::string path = dir / "progress";
    mode_t old = umask(0);
    int rc = UPDTWriteFileLocked(path.c_str(), "A:0:      ", 1);
    umask(old);
    ASSERT_EQ(rc, 0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

class WriteFileLockedBusy : public testing::TestWithParam<int> {};

// The other holder keeps its lock far longer than the 21 tries: the writer gives up and the
// text stays whole.
TEST_P(WriteFileLockedBusy, KeepsTheOldText) {
    TempDir dir;
    std::string path = dir / "progress";
    WriteFile(path, "P:40:      ");
    ForeignLock lock(path);
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(UPDTWriteFileLocked(path.c_str(), "P:60:      ", GetParam()), -2);
    EXPECT_EQ(ReadFile(path), "P:40:      ");
}

INSTANTIATE_TEST_SUITE_P(updater, WriteFileLockedBusy, testing::Values(0, 1));

struct PlantedCase {
    const char *name;
    void (*plant)(const std::string &path, const std::string &victim);
};

[[maybe_unused]] void PrintTo(const PlantedCase &c, std::ostream *os) {
    *os << c.name;
}

class WriteFileLockedPlanted : public testing::TestWithParam<PlantedCase> {};

// Whatever is planted at the path is replaced by a fresh file that gets the text; nothing is
// written through it.
TEST_P(WriteFileLockedPlanted, IsReplacedByAFreshFile) {
    TempDir dir;
    std::string victim = dir / "victim";
    std::string path = dir / "progress";
    WriteFile(victim, "keep");
    GetParam().plant(path, victim);
    EXPECT_EQ(UPDTWriteFileLocked(path.c_str(), "A:10:      ", 1), 0);
    EXPECT_EQ(ReadFile(victim), "keep");
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    ASSERT_TRUE(S_ISREG(st.st_mode)); // reading a FIFO would wait for ever
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(ReadFile(path), "A:10:      ");
}

INSTANTIATE_TEST_SUITE_P(
    updater, WriteFileLockedPlanted,
    testing::Values(PlantedCase{"Link",
                                [](const std::string &p, const std::string &v) {
                                    ASSERT_EQ(symlink(v.c_str(), p.c_str()), 0);
                                }},
                    PlantedCase{"DanglingLink",
                                [](const std::string &p, const std::string &v) {
                                    ASSERT_EQ(symlink((v + ".none").c_str(), p.c_str()), 0);
                                }},
                    PlantedCase{"SecondName",
                                [](const std::string &p, const std::string &v) {
                                    ASSERT_EQ(link(v.c_str(), p.c_str()), 0);
                                }},
                    PlantedCase{"Fifo",
                                [](const std::string &p, const std::string &) {
                                    ASSERT_EQ(mkfifo(p.c_str(), 0666), 0);
                                }},
                    PlantedCase{"EmptyDirectory",
                                [](const std::string &p, const std::string &) {
                                    ASSERT_EQ(mkdir(p.c_str(), 0777), 0);
                                }}),
    [](const testing::TestParamInfo<PlantedCase> &tp) { return std::string(tp.param.name); });

TEST(WriteFileLocked, UnopenablePathFails) {
    TempDir dir;
    std::string path = dir / "no-such-dir/progress";
    EXPECT_EQ(UPDTWriteFileLocked(path.c_str(), "A:10:      ", 1), -1);
    EXPECT_FALSE(FileExists(path));
}

} // namespace
