#include <vlibc/error.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {
std::string ReadAll(const fs::path &p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct TempDir {
    fs::path path;
    TempDir() {
        // TMPDIR when the runner sets one; a failed mkdtemp fails the test instead of crashing.
        std::string tmpl = (fs::temp_directory_path() / "vels-error-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path = tmpl;
    }
    ~TempDir() { fs::remove_all(path); }
};
} // namespace

TEST(VLIBCErrSet, FreshThreadIsZeroed) {
    VLIBCErrSet(ERR_READ_FAILED, "main.c", 5);
    int code = -1, line = -1;
    const char *file = "x";
    std::thread([&] {
        code = VLIBCErrGet();
        file = VLIBCErrGetFile();
        line = VLIBCErrGetLine();
    }).join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED);
}

// The errno of the failure stays beside its code, whatever later calls do to errno.
TEST(VLIBCErrSet, KeepsErrnoBesideTheCode) {
    errno = ENOENT;
    VLIBC_ERR_SET(ERR_OPEN_FAILED);
    errno = 0;
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(VLIBCErrGetErrno(), ENOENT);
    VLIBC_ERR_SET_ERRNO(ERR_EXEC_FAILED, 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_EXEC_FAILED);
    EXPECT_EQ(VLIBCErrGetErrno(), 0);
    EXPECT_EQ(errno, 0); // recording leaves errno as it was
}

TEST(VLIBCErrSet, SuccessLeavesEarlierFailureReadable) {
    TempDir dir;
    ASSERT_EQ(VLIBCErrorLogSet(nullptr, "x"), -1);
    int code = VLIBCErrGet();
    const char *file = VLIBCErrGetFile();
    int line = VLIBCErrGetLine();
    EXPECT_EQ(code, ERR_BAD_PARAMETERS);
    EXPECT_STREQ(file, "error.cpp");
    EXPECT_GT(line, 0);
    ASSERT_EQ(VLIBCErrorLogSet((dir.path / "log").c_str(), "ok"), 0);
    EXPECT_EQ(VLIBCErrGet(), code);
    EXPECT_EQ(VLIBCErrGetFile(), file);
    EXPECT_EQ(VLIBCErrGetLine(), line);
}

TEST(VLIBCErrSet, MacroRecordsCallSite) {
    int expected_line = __LINE__ + 1;
    VLIBC_ERR_SET(ERR_BAD_FORMAT);
    EXPECT_EQ(VLIBCErrGet(), 0x4000);
    EXPECT_STREQ(VLIBCErrGetFile(), "error_test.cpp");
    EXPECT_EQ(VLIBCErrGetLine(), expected_line);
}

TEST(VLIBCErrorLogSet, AppendsLinesAndCreatesFile) {
    TempDir dir;
    auto log = dir.path / "velsupdate.log";
    ASSERT_EQ(VLIBCErrorLogSet(log.c_str(), "first"), 0);
    ASSERT_EQ(VLIBCErrorLogSet(log.c_str(), ""), 0);
    ASSERT_EQ(VLIBCErrorLogSet(log.c_str(), "third"), 0);
    EXPECT_EQ(ReadAll(log), "first\n\nthird\n");
}

TEST(VLIBCErrorLogSet, MissingDirectoryIsOpenFailure) {
    TempDir dir;
    EXPECT_EQ(VLIBCErrorLogSet((dir.path / "no/such/log").c_str(), "x"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(VLIBCErrorLogSet(dir.path.c_str(), nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VLIBCErrorLogSet, FullDeviceIsWriteFailure) {
    // /dev/full accepts the open and fails the flush: buffered data that never reached
    // the disk must not be reported as written.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not available";
    EXPECT_EQ(VLIBCErrorLogSet("/dev/full", "lost line"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_WRITE_FAILED);
}
