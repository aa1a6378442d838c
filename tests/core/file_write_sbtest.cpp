// The settings writers on the appliance's own files, inside the sandbox: owners and modes, a
// full file system, a concurrent reader, and planted links and FIFOs in /tmp.
#include <vlibc/error.h>
#include <vlibc/file_write.h>
#include <vlibc/hash.h>

#include "core/file_write_support.h"
#include "support/files.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using vels::test::ListDir;
using vels::test::MakeHash;
using vels::test::ReadFile;
using vels::test::WriteFile;

namespace {

const std::string kSettings = "/etc/velsinfo.conf";

// The three ways of writing one key; each gives 1 for success, -1 on failure.
struct Writer {
    const char *name;
    int (*write)(const char *path, const char *key, const char *value);
};

const Writer kWriters[] = {
    {"VLIBCFileSetKeyValue",
     [](const char *path, const char *key, const char *value) {
         return VLIBCFileSetKeyValue(path, key, value, "%s=\"%s\"\n");
     }},
    {"VLIBCFileSetKeys",
     [](const char *path, const char *key, const char *value) {
         auto set = MakeHash({{key, value}});
         int n = VLIBCFileSetKeys(path, set.get(), nullptr, "%s=\"%s\"\n");
         return n < 0 ? -1 : 1;
     }},
};

TEST(VLIBCFileSetKeyValue, KeepsOwnerAndMode) {
    VELS_REQUIRE_SANDBOX();
    for (const Writer &w : kWriters) {
        SCOPED_TRACE(w.name);
        WriteFile(kSettings, "a=\"1\"\nk=\"old\"\n", 02640);
        ASSERT_EQ(chown(kSettings.c_str(), 1234, 5678), 0);
        ASSERT_EQ(chmod(kSettings.c_str(), 02640), 0); // chown drops the set-group-id bit
        struct stat before;
        ASSERT_EQ(stat(kSettings.c_str(), &before), 0);

        EXPECT_EQ(w.write(kSettings.c_str(), "k", "new"), 1);
        struct stat after;
        ASSERT_EQ(stat(kSettings.c_str(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "replaced by rename, not rewritten in place";
        EXPECT_EQ(after.st_uid, 1234u);
        EXPECT_EQ(after.st_gid, 5678u);
        EXPECT_EQ(after.st_mode & 07777, 02640u);
        EXPECT_EQ(ReadFile(kSettings), "a=\"1\"\nk=\"new\"\n");
        for (const std::string &name : ListDir("/etc"))
            EXPECT_EQ(name.rfind("velsinfo.conf.", 0), std::string::npos) << name;
    }
}

// A small tmpfs with no room left: the temporary file cannot be written, the old file stays
// whole and the failure is reported.
class VLIBCFileWritersOnAFullFileSystem : public ::testing::Test {
  protected:
    const std::string dir_ = "/mnt/full";
    const std::string path_ = dir_ + "/settings.conf";
    std::string content_;

    void SetUp() override {
        VELS_REQUIRE_SANDBOX();
        vels::test::MkdirP(dir_);
        ASSERT_EQ(mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k"), 0) << strerror(errno);
        // More than a stdio buffer, so a write fails while the lines are being copied.
        for (int i = 0; i < 300; ++i)
            content_ += "key" + std::to_string(i) + "=\"secret-value-" + std::to_string(i) + "\"\n";
        WriteFile(path_, content_);
        int fd = open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        std::string block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        while (write(fd, block.data(), 1) > 0) {
        }
        close(fd);
    }
    void TearDown() override {
        if (vels::test::InSandbox())
            umount(dir_.c_str());
    }
};

TEST_F(VLIBCFileWritersOnAFullFileSystem, RewriteFailsAndLeavesTheOldFile) {
    for (const Writer &w : kWriters) {
        SCOPED_TRACE(w.name);
        VLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(w.write(path_.c_str(), "key5", "changed"), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_WRITE_FAILED);
        EXPECT_EQ(ReadFile(path_), content_);
        std::vector<std::string> names = ListDir(dir_);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"filler", "settings.conf"}));
    }
}

// The log line of a failed copy names the key of the line, never the line with its value.
TEST_F(VLIBCFileWritersOnAFullFileSystem, FailedCopyLogsTheKeyNotTheValue) {
    auto set = MakeHash({{"key5", "changed"}});
    EXPECT_EQ(VLIBCFileSetKeys(path_.c_str(), set.get(), nullptr, nullptr), -1);
    EXPECT_TRUE(vels::test::SyslogContains("VLIBILineKeyMoveHash2File() failed! szKey=key"));
    for (const std::string &line : vels::test::SyslogLines())
        EXPECT_EQ(line.find("secret-value"), std::string::npos) << line;
}

// The in-place writer cannot keep the old content, but it must not report success.
TEST_F(VLIBCFileWritersOnAFullFileSystem, SetPairReportsTheFailedWrite) {
    auto hash = MakeHash({{"k", std::string(8192, 'v')}});
    EXPECT_EQ(VLIBCFileSetPair(path_.c_str(), hash.get(), nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_WRITE_FAILED);
}

// A reader polling the file while it is rewritten sees the old or the new file, never a mix.
// The reader reports its first reads and the writer goes on until it has them, so a reader that
// the scheduler starts late still overlaps the rewrites.
TEST(VLIBCFileSetKeyValue, ReaderNeverSeesAHalfWrittenFile) {
    VELS_REQUIRE_SANDBOX();
    constexpr int kMinReads = 10;
    constexpr int kMinWrites = 200;
    std::string body;
    for (int i = 0; i < 3000; ++i)
        body += "key" + std::to_string(i) + "=\"value " + std::to_string(i) + "\"\n";
    const std::string versionA = body + "version=\"A\"\n";
    const std::string versionB = body + "version=\"B\"\n";
    WriteFile(kSettings, versionA);

    int stop[2];
    int progress[2];
    ASSERT_EQ(pipe2(stop, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(pipe2(progress, O_CLOEXEC | O_NONBLOCK), 0);
    pid_t reader = fork();
    if (reader == 0) {
        close(stop[1]);
        close(progress[0]);
        int reads = 0, bad = 0;
        char c;
        while (read(stop[0], &c, 1) < 0 && errno == EAGAIN) {
            std::string seen = ReadFile(kSettings);
            ++reads;
            if (seen != versionA && seen != versionB)
                ++bad;
            if (reads <= kMinReads && write(progress[1], "r", 1) != 1)
                _exit(3);
        }
        _exit(bad > 0 ? 1 : reads < kMinReads ? 2 : 0);
    }
    close(stop[0]);
    close(progress[1]);
    int reported = 0;
    bool readerGone = false;
    // The cap only ends the loop should the reader stop reporting while still alive.
    for (int i = 0; i < kMinWrites || (reported < kMinReads && !readerGone && i < 100000); ++i) {
        ASSERT_EQ(
            VLIBCFileSetKeyValue(kSettings.c_str(), "version", i % 2 ? "A" : "B", "%s=\"%s\"\n"),
            1);
        char buf[16];
        ssize_t n;
        while ((n = read(progress[0], buf, sizeof buf)) > 0)
            reported += static_cast<int>(n);
        readerGone = n == 0;
    }
    close(stop[1]);
    close(progress[0]);
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: a reader saw a partial file; 2: too few reads; 3: no progress pipe";
}

// A link planted at a writer's path is never followed to create its target, and a FIFO there
// never makes a writer wait: each call returns at once.
struct PlantedCase {
    const char *name;
    int (*call)(const char *path);
    int linkResult; // with a dangling link at the path
};

int CallSetKeyValue(const char *p) {
    return VLIBCFileSetKeyValue(p, "extramsg", "x", nullptr);
}
int CallSetKeys(const char *p) {
    auto set = MakeHash({{"extramsg", "x"}});
    return VLIBCFileSetKeys(p, set.get(), nullptr, nullptr) < 0 ? -1 : 1;
}
int CallSetPair(const char *p) {
    auto hash = MakeHash({{"extramsg", "x"}});
    return VLIBCFileSetPair(p, hash.get(), nullptr) < 0 ? -1 : 1;
}
int CallTouch(const char *p) {
    return VLIBCFileTouch(p) < 0 ? -1 : 1;
}

const PlantedCase kPlanted[] = {
    {"VLIBCFileSetKeyValue", CallSetKeyValue, -1},
    // A link in a sticky directory is refused before anything is created (outside one, the
    // multi-key writer would replace the link itself through its temporary file and rename).
    {"VLIBCFileSetKeys", CallSetKeys, -1},
    {"VLIBCFileSetPair", CallSetPair, -1},
    {"VLIBCFileTouch", CallTouch, -1},
};

TEST(VLIBCFileSetKeyValue, LinksAreNotFollowed) {
    VELS_REQUIRE_SANDBOX();
    const std::string path = "/tmp/update.message";
    const std::string target = "/etc/planted.conf";
    for (const PlantedCase &c : kPlanted) {
        SCOPED_TRACE(c.name);
        unlink(path.c_str());
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        EXPECT_EQ(c.call(path.c_str()), c.linkResult);
        EXPECT_FALSE(vels::test::FileExists(target));
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.linkResult == -1);
    }
}

TEST(VLIBCFileSetKeyValue, FifosAreNotWaitedOn) {
    VELS_REQUIRE_SANDBOX();
    const std::string path = "/tmp/update.message";
    for (const PlantedCase &c : kPlanted) {
        SCOPED_TRACE(c.name);
        unlink(path.c_str());
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        EXPECT_EQ(vels::test::InChild([&] { return c.call(path.c_str()) == -1 ? 0 : 1; }), 0);
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

} // namespace
