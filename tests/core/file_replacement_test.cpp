// The replace-by-rename owner, on temporary directories: how it is created, and that a failure
// at any step leaves the target as it was and no temporary file.
#include <vlibc/error.h>
#include <vlibc/file_replace.h>

#include "support/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using vels::test::FileExists;
using vels::test::ListDir;
using vels::test::MkdirP;
using vels::test::ReadFile;
using vels::test::TempDir;
using vels::test::WriteFile;

namespace {

using Names = std::vector<std::string>;

// A link planted at the given temporary name is removed, never written through.
TEST(FileReplacement, GivenNameRemovesALeftoverLink) {
    TempDir dir;
    WriteFile(dir / "target", "old");
    WriteFile(dir / "victim", "not to be touched");
    ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / ".new").c_str()), 0);
    vlibc::FileReplacement r;

    ASSERT_EQ(r.Create((dir / "target").c_str(), (dir / ".new").c_str(), 0640), 0);
    EXPECT_EQ(r.name(), dir / ".new");
    ASSERT_EQ(r.Write("new", 3), 0);
    ASSERT_EQ(r.Commit(), 0);

    EXPECT_EQ(ReadFile(dir / "target"), "new");
    EXPECT_EQ(ReadFile(dir / "victim"), "not to be touched");
    EXPECT_EQ(ListDir(dir.path()), (Names{"target", "victim"}));
}

// A fresh name beside the target, readable by root only while it is written.
TEST(FileReplacement, UniqueNameBesideTheTarget) {
    TempDir dir;
    const std::string target = dir / "cache";
    WriteFile(dir / "cache.XXXXXX", "a name someone planted");
    vlibc::FileReplacement r;

    ASSERT_EQ(r.CreateUnique(target.c_str()), 0);
    const std::string name = r.name();
    EXPECT_EQ(name.size(), target.size() + 7);
    EXPECT_EQ(name.rfind(target + ".", 0), 0u) << name;
    EXPECT_NE(name, dir / "cache.XXXXXX");
    struct stat st {};
    ASSERT_EQ(fstat(r.fd(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(r.Write("records", 7), 0);
    ASSERT_EQ(r.Commit(), 0);

    EXPECT_EQ(ReadFile(target), "records");
    EXPECT_EQ(ReadFile(dir / "cache.XXXXXX"), "a name someone planted");
    EXPECT_EQ(ListDir(dir.path()), (Names{"cache", "cache.XXXXXX"}));
}

// The steps one by one give what Commit gives.
TEST(FileReplacement, StepsOneByOne) {
    TempDir dir;
    WriteFile(dir / "target", "old");
    vlibc::FileReplacement r;
    ASSERT_EQ(r.Create((dir / "target").c_str(), (dir / ".new").c_str(), 0600), 0);
    ASSERT_EQ(r.Write("new", 3), 0);
    EXPECT_EQ(r.Sync(), 0);
    EXPECT_EQ(r.Close(), 0);
    EXPECT_EQ(ReadFile(dir / "target"), "old");
    EXPECT_EQ(r.Rename(), 0);
    EXPECT_EQ(ReadFile(dir / "target"), "new");
    EXPECT_EQ(ListDir(dir.path()), (Names{"target"}));
}

// A file another program wrote under the temporary name is flushed and renamed.
TEST(FileReplacement, AdoptsAFileWrittenElsewhere) {
    TempDir dir;
    WriteFile(dir / "target", "old");
    WriteFile(dir / ".new", "copied");
    vlibc::FileReplacement r;
    ASSERT_EQ(r.Adopt((dir / "target").c_str(), (dir / ".new").c_str()), 0);
    ASSERT_EQ(r.Commit(), 0);
    EXPECT_EQ(ReadFile(dir / "target"), "copied");
    EXPECT_EQ(ListDir(dir.path()), (Names{"target"}));
}

// Writes past this size fail with EFBIG (the signal ignored) while the guard lives.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit lim = saved_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit saved_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

enum class Failing { Create, CreateElsewhere, Adopt, Write, Rename, Abandoned };

struct FailureCase {
    const char *name;
    Failing step;
    int code; // what the failing step gives
    int err;  // errno after it
};

void PrintTo(const FailureCase &c, std::ostream *os) {
    *os << c.name;
}

class FileReplacementFailure : public ::testing::TestWithParam<FailureCase> {};

// Each failure leaves the target as it was, and nothing of the replacement in the directory
// once the owner is gone.
TEST_P(FileReplacementFailure, LeavesTheTargetAsItWas) {
    const FailureCase &c = GetParam();
    TempDir dir;
    MkdirP(dir / "sub");
    std::string target = dir / "target";
    if (c.step == Failing::Rename) {
        // A directory that holds a file cannot be renamed over.
        target = dir / "busy";
        MkdirP(target);
        WriteFile(target + "/inside", "old");
    } else {
        WriteFile(target, "old");
    }
    const std::string temp = dir / ".new";
    if (c.step == Failing::Create)
        MkdirP(temp); // a leftover that cannot be removed as a file
    if (c.step == Failing::Adopt) {
        ASSERT_EQ(symlink((dir / "sub").c_str(), temp.c_str()), 0);
    }
    const Names before = ListDir(dir.path());
    errno = 0;
    int code = 0;
    {
        vlibc::FileReplacement r;
        switch (c.step) {
        case Failing::Create:
            code = r.Create(target.c_str(), temp.c_str(), 0644);
            break;
        case Failing::CreateElsewhere:
            code = r.Create(target.c_str(), (dir / "sub/.new").c_str(), 0644);
            break;
        case Failing::Adopt:
            code = r.Adopt(target.c_str(), temp.c_str());
            break;
        case Failing::Write: {
            ASSERT_EQ(r.Create(target.c_str(), temp.c_str(), 0644), 0);
            FileSizeLimit limit(2);
            code = r.Write("new", 3);
            break;
        }
        case Failing::Rename:
            ASSERT_EQ(r.CreateUnique(target.c_str()), 0);
            ASSERT_EQ(r.Write("new", 3), 0);
            code = r.Commit();
            break;
        case Failing::Abandoned:
            ASSERT_EQ(r.CreateUnique(target.c_str()), 0);
            ASSERT_EQ(r.Write("new", 3), 0);
            ASSERT_EQ(r.Sync(), 0);
            break;
        }
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(errno, c.err);
    }

    if (c.step == Failing::Rename)
        EXPECT_EQ(ReadFile(target + "/inside"), "old");
    else
        EXPECT_EQ(ReadFile(target), "old");
    Names after = before;
    if (c.step == Failing::Adopt)
        std::erase(after, ".new"); // the adopted name is the owner's, and goes with it
    EXPECT_EQ(ListDir(dir.path()), after);
    EXPECT_EQ(ListDir(dir / "sub"), Names{});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(core, FileReplacementFailure, ::testing::Values(
    FailureCase{"TemporaryNameBlocked", Failing::Create,          ERR_OPEN_FAILED,    EEXIST},
    FailureCase{"TemporaryElsewhere",   Failing::CreateElsewhere, ERR_BAD_PARAMETERS, EINVAL},
    FailureCase{"AdoptedNameIsALink",   Failing::Adopt,           ERR_OPEN_FAILED,    ELOOP},
    FailureCase{"WriteFails",           Failing::Write,           ERR_WRITE_FAILED,   EFBIG},
    FailureCase{"RenameFails",          Failing::Rename,          ERR_RENAME_FAILED,  EISDIR},
    FailureCase{"AbandonedBeforeRename",Failing::Abandoned,       0,                  0}),
    [](const ::testing::TestParamInfo<FailureCase> &tp) { return std::string(tp.param.name); });
// clang-format on

} // namespace
