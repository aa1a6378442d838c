// Replace-by-rename and the flush of a file with its directory, on temporary directories.
#include <vlibc/error.h>
#include <vlibc/file_replace.h>

#include "support/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using vels::test::FileExists;
using vels::test::ListDir;
using vels::test::MkdirP;
using vels::test::ReadFd;
using vels::test::ReadFile;
using vels::test::TempDir;
using vels::test::WriteFile;

namespace {

// Checks replacing a file through a temporary name and a rename, the variant that copies a source
// file, and the flush of a path. Each test works in its own TempDir, makes the call, then reads
// back the bytes, the mode bits and the names in the directory, so a stray temporary file shows up
// as well as wrong content. Failed copies run from a table of FailureCase rows that give the
// expected library code and errno. ModeOf yields 0 when stat fails, so a missing file cannot match
// the nonzero modes expected here.
mode_t ModeOf(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The old file is never written in place: a reader that holds it open keeps all of its old
// bytes, and the name gives all of the new ones.
TEST(VLIBCFileReplace, NeverRewritesTheOldFileInPlace) {
    TempDir dir;
    const std::string target = dir / "image";
    const std::string old(100000, 'o');
    WriteFile(target, old);
    // Opened before the replacement, so the descriptor stays on the old inode after the name has
    // moved to the new one.
    int held = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const std::string fresh(50000, 'n');

    ASSERT_EQ(VLIBCFileReplace(target.c_str(), (dir / ".new.image").c_str(), fresh.data(),
                               fresh.size(), 0640),
              0);

    EXPECT_EQ(ReadFd(held), old);
    close(held);
    EXPECT_EQ(ReadFile(target), fresh);
    // The mask can only be read by setting it, so the second call puts it back at once. With a
    // mask of 077 the expected mode is 0600, with 022 it stays 0640.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(ModeOf(target), 0640u & ~mask) << "created with the given bits, less the umask";
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"image"});
}

// A leftover of a writer that was cut short, even a link planted at the temporary name, is
// removed and never followed.
TEST(VLIBCFileReplace, RemovesALeftoverAtTheTemporaryName) {
    TempDir dir;
    const std::string target = dir / "image";
    const std::string temp = dir / ".new.image";
    // The second round starts with the target already replaced by the first, and its symlink call
    // needs the temporary name to be free again.
    for (const char *leftover : {"file", "link"}) {
        SCOPED_TRACE(leftover);
        WriteFile(dir / "elsewhere", "not to be touched");
        if (std::string(leftover) == "file")
            WriteFile(temp, "half of an earlier copy");
        else
            ASSERT_EQ(symlink((dir / "elsewhere").c_str(), temp.c_str()), 0);

        ASSERT_EQ(VLIBCFileReplace(target.c_str(), temp.c_str(), "new", 3, 0644), 0);

        EXPECT_EQ(ReadFile(target), "new");
        EXPECT_EQ(ReadFile(dir / "elsewhere"), "not to be touched");
        EXPECT_FALSE(FileExists(temp));
    }
}

TEST(VLIBCFileReplaceCopy, TakesTheModeOfTheFileItReplacesElseOfTheSource) {
    TempDir dir;
    WriteFile(dir / "source", "new bytes", 0755);
    // chmod is not subject to the umask, so the source has exactly 0755 whatever the mask is.
    ASSERT_EQ(chmod((dir / "source").c_str(), 0755), 0);
    WriteFile(dir / "kept", "old bytes");
    ASSERT_EQ(chmod((dir / "kept").c_str(), 0600), 0);
    int held = open((dir / "kept").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);

    // An existing target keeps its own 0600 and does not take the 0755 of the source.
    ASSERT_EQ(VLIBCFileReplaceCopy((dir / "source").c_str(), (dir / "kept").c_str(),
                                   (dir / ".new.kept").c_str()),
              0);
    // No file has this name yet, so the mode comes from the source.
    ASSERT_EQ(VLIBCFileReplaceCopy((dir / "source").c_str(), (dir / "fresh").c_str(),
                                   (dir / ".new.fresh").c_str()),
              0);

    EXPECT_EQ(ReadFd(held), "old bytes");
    close(held);
    EXPECT_EQ(ReadFile(dir / "kept"), "new bytes");
    EXPECT_EQ(ModeOf(dir / "kept"), 0600u);
    EXPECT_EQ(ReadFile(dir / "fresh"), "new bytes");
    EXPECT_EQ(ModeOf(dir / "fresh"), 0755u);
}

// A copy larger than one buffer arrives whole.
TEST(VLIBCFileReplaceCopy, CopiesEveryByte) {
    TempDir dir;
    // 786449 bytes: three blocks of 256 KiB and a tail of 17, so the last read is a short one.
    std::string big(3 * 256 * 1024 + 17, '\0');
    // i * 7 repeats every 256 bytes, and i / 4096 adds one more per 4 KiB block. The 193 blocks
    // therefore all start with a different byte, and a block that is lost, doubled or swapped
    // changes the result.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 4096);
    WriteFile(dir / "source", big);
    ASSERT_EQ(VLIBCFileReplaceCopy((dir / "source").c_str(), (dir / "target").c_str(),
                                   (dir / ".t").c_str()),
              0);
    // Compared as a bool so that a mismatch does not print two strings of 768 KiB.
    EXPECT_EQ(ReadFile(dir / "target") == big, true);
}

struct FailureCase {
    const char *name;
    const char *source;  // below the directory
    const char *tempDir; // the temporary name's directory, below the directory ("" the same)
    bool tempBlocked;    // a directory stands at the temporary name
    int code;
    int err;
};

void PrintTo(const FailureCase &c, std::ostream *os) {
    *os << c.name;
}

class VLIBCFileReplaceCopyFailure : public ::testing::TestWithParam<FailureCase> {};

// Each failure leaves the target as it was and no temporary file.
TEST_P(VLIBCFileReplaceCopyFailure, LeavesTheTargetAsItWas) {
    const FailureCase &c = GetParam();
    TempDir dir;
    WriteFile(dir / "source", "new");
    MkdirP(dir / "directory");
    MkdirP(dir / "sub");
    WriteFile(dir / "target", "old");
    // The slash binds tighter than the plus, so "sub" gives sub/.new.target below the directory.
    const std::string temp =
        std::string(c.tempDir).empty() ? dir / ".new.target" : dir / c.tempDir + "/.new.target";
    if (c.tempBlocked)
        MkdirP(temp);
    // Both error stores are cleared, so a value left by an earlier case cannot pass for the one
    // expected here.
    VLIBCErrSet(0, nullptr, 0);
    errno = 0;

    EXPECT_EQ(
        VLIBCFileReplaceCopy((dir / c.source).c_str(), (dir / "target").c_str(), temp.c_str()), -1);

    EXPECT_EQ(VLIBCErrGet(), c.code);
    EXPECT_EQ(errno, c.err);
    EXPECT_EQ(ReadFile(dir / "target"), "old");
    // Only the directory put there by the test may remain at the temporary name.
    EXPECT_EQ(FileExists(temp), c.tempBlocked);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(core, VLIBCFileReplaceCopyFailure, ::testing::Values(
    FailureCase{"MissingSource",       "none",      "",    false, ERR_READ_FAILED,    ENOENT},
    FailureCase{"DirectorySource",     "directory", "",    false, ERR_READ_FAILED,    EISDIR},
    FailureCase{"TemporaryElsewhere",  "source",    "sub", false, ERR_BAD_PARAMETERS, EINVAL},
    FailureCase{"TemporaryNameBlocked","source",    "",    true,  ERR_OPEN_FAILED,    EEXIST}),
    [](const ::testing::TestParamInfo<FailureCase> &tp) { return std::string(tp.param.name); });
// clang-format on

TEST(VLIBCFileFlush, FlushesFilesAndDirectoriesAndReportsWhatIsMissing) {
    TempDir dir;
    WriteFile(dir / "file", "x");
    EXPECT_EQ(VLIBCFileFlush((dir / "file").c_str()), 0);
    EXPECT_EQ(VLIBCFileFlush(dir.path().c_str()), 0);
    VLIBCErrSet(0, nullptr, 0);
    EXPECT_EQ(VLIBCFileFlush((dir / "gone").c_str()), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
