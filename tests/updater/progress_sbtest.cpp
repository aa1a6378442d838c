// The progress and message writers on their real paths, in the appliance sandbox.
#include <updt/progress.h>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/sandbox.h"

#include "extramsg.h"

#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vels::test::ReadFile;
using vels::test::WriteFile;

constexpr const char *kProgress = "/tmp/update.progress";
constexpr const char *kMessage = "/tmp/update.message";

struct Step {
    char letter;
    int value;
};

struct ProgressCase {
    const char *name;
    std::vector<Step> steps;
    const char *file;
};

[[maybe_unused]] void PrintTo(const ProgressCase &c, std::ostream *os) {
    *os << c.name;
}

class SetProgress : public testing::TestWithParam<ProgressCase> {};

TEST_P(SetProgress, WritesTheLastLineOverTheFile) {
    VELS_REQUIRE_SANDBOX();
    for (const Step &s : GetParam().steps)
        UPDTSetProgress(s.letter, s.value);
    EXPECT_EQ(ReadFile(kProgress), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    updater, SetProgress,
    testing::Values(ProgressCase{"AboveHundredIsHundred", {{'P', 250}}, "P:100:      "},
                    ProgressCase{"NegativeStays", {{'A', -21}}, "A:-21:      "},
                    ProgressCase{"ShorterAfterLonger", {{'P', 100}, {'C', 0}}, "C:0:        "}),
    [](const testing::TestParamInfo<ProgressCase> &tp) { return std::string(tp.param.name); });

TEST(SetMessage, ShorterMessageLeavesNoStaleTail) {
    VELS_REQUIRE_SANDBOX();
    ASSERT_EQ(UPDTSetMessage("extramsg", "Please upgrade to VXO 6.0-7321 first."), 0);
    ASSERT_EQ(UPDTSetMessage("extramsg", "short"), 0);
    EXPECT_EQ(ReadFile(kMessage), "extramsg=\"short\"");
}

// The message file is a settings file: a line break would add lines of its own, "=" in the
// key would read back as another key. Such a message is refused and the file stays as it was.
TEST(SetMessage, RefusesWhatWouldAddALine) {
    VELS_REQUIRE_SANDBOX();
    struct Case {
        const char *key;
        const char *value;
    };
    for (const Case &c : {Case{"extramsg", "first\nsecond=\"x\""}, Case{"extramsg", "a\rb"},
                          Case{"extra\nmsg", "v"}, Case{"extra=msg", "v"}}) {
        WriteFile(kMessage, "extramsg=\"old\"");
        EXPECT_EQ(UPDTSetMessage(c.key, c.value), -1) << c.key << " " << c.value;
        EXPECT_EQ(ReadFile(kMessage), "extramsg=\"old\"") << c.key << " " << c.value;
    }
}

struct PlantedLinkCase {
    const char *name;
    const char *path;
    void (*write)();
    const char *text;
};

[[maybe_unused]] void PrintTo(const PlantedLinkCase &c, std::ostream *os) {
    *os << c.name;
}

class PlantedLink : public testing::TestWithParam<PlantedLinkCase> {};

// A link planted at the progress or message file is replaced, so the text still reaches the
// upgrade machinery and nothing is written through the link.
TEST_P(PlantedLink, IsReplacedAndTheTextWritten) {
    VELS_REQUIRE_SANDBOX();
    const PlantedLinkCase &c = GetParam();
    WriteFile("/etc/victim", "keep");
    ASSERT_EQ(symlink("/etc/victim", c.path), 0);
    c.write();
    EXPECT_EQ(ReadFile("/etc/victim"), "keep");
    struct stat st {};
    ASSERT_EQ(lstat(c.path, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(c.path), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    updater, PlantedLink,
    testing::Values(
        PlantedLinkCase{"Progress", kProgress, [] { UPDTSetProgress('A', 10); }, "A:10:      "},
        PlantedLinkCase{"Message", kMessage, [] { ASSERT_EQ(UPDTSetMessage("extramsg", "m"), 0); },
                        "extramsg=\"m\""},
        PlantedLinkCase{"RefusalReason", kMessage, [] { updt::WriteExtraMsg("m"); },
                        "extramsg=\"m\"\n"}),
    [](const testing::TestParamInfo<PlantedLinkCase> &tp) { return std::string(tp.param.name); });

// A reader holding the lock must find its text untouched: no truncation before the lock.
TEST(SetMessage, LockedFileIsNeitherTruncatedNorWritten) {
    VELS_REQUIRE_SANDBOX();
    WriteFile(kMessage, "extramsg=\"old\"");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(kMessage, O_RDONLY);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            _exit(1);
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    EXPECT_EQ(UPDTSetMessage("extramsg", "new"), -2);
    EXPECT_EQ(ReadFile(kMessage), "extramsg=\"old\"");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace
