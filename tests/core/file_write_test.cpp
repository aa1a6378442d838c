// The settings writers on temporary files: what they write, what they keep, what they refuse.
#include <vlibc/error.h>
#include <vlibc/file_write.h>
#include <vlibc/hash.h>

#include "core/file_write_support.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using vels::test::HashKeys;
using vels::test::ListDir;
using vels::test::MakeHash;
using vels::test::ReadFile;
using vels::test::TempDir;
using vels::test::WriteFile;

namespace {

// Runs the settings writers on files in fresh temporary directories and compares the result, the
// error code, the bytes written and the directory listing. Two tables, of SetKeyValueCase and
// SetKeysCase, pair a file's content before a call with its content after it, and kMissing as the
// content before means that no file is created first. The rows of kBadWrites serve both the test
// of refused writes and the test of the format check. Tests that lower a process limit or change
// the user do so in a child, which leaves the test process as it was.
constexpr const char *kMissing = nullptr;

struct SetKeyValueCase {
    const char *name;
    const char *before; // kMissing: no file
    const char *key;
    const char *value;
    // Null selects the plain key=value form, as in the row that turns k and v into "k=v".
    const char *format;
    const char *after;
};

// GoogleTest finds this by argument lookup and prints the case name in its messages instead of the
// bytes of the struct.
void PrintTo(const SetKeyValueCase &c, std::ostream *os) {
    *os << c.name;
}

class VLIBCFileSetKeyValueRewrite : public ::testing::TestWithParam<SetKeyValueCase> {};

TEST_P(VLIBCFileSetKeyValueRewrite, RewritesTheFile) {
    const SetKeyValueCase &c = GetParam();
    TempDir dir("vels-fw");
    std::string path = dir / "settings.conf";
    // Without this step the directory is empty and the writer has to create the file itself.
    if (c.before != kMissing)
        WriteFile(path, c.before);
    // The result is 1 whether the line was replaced or appended.
    EXPECT_EQ(VLIBCFileSetKeyValue(path.c_str(), c.key, c.value, c.format), 1);
    EXPECT_EQ(ReadFile(path), c.after);
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"settings.conf"})
        << "no temporary file is left";
}

// A matching line is written anew and not patched: the indented k with its quoted value becomes
// plain "k=new". The first match keeps its place and later ones go, so k=1, a=2, k=3, b=4 with the
// value 9 gives k=9, a=2, b=4. With no match the line goes to the end, after a newline is added to
// a last line that lacks one.
INSTANTIATE_TEST_SUITE_P(
    core_file_write, VLIBCFileSetKeyValueRewrite,
    ::testing::Values(
        SetKeyValueCase{"MissingFileGetsTheLine", kMissing, "k", "v", nullptr, "k=v\n"},
        SetKeyValueCase{"QuotedForm", kMissing, "k", "a b", "%s=\"%s\"\n", "k=\"a b\"\n"},
        SetKeyValueCase{"ReplacesInPlaceKeepingEverythingElse",
                        "# head\n\n[sec]\n  k = \"old\" \nz=1\n", "k", "new", nullptr,
                        "# head\n\n[sec]\nk=new\nz=1\n"},
        SetKeyValueCase{"LaterLinesOfTheKeyAreDropped", "k=1\na=2\nk=3\nb=4\n", "k", "9", nullptr,
                        "k=9\na=2\nb=4\n"},
        SetKeyValueCase{"AppendsAfterALastLineWithoutNewline", "a=1", "b", "2", nullptr,
                        "a=1\nb=2\n"},
        SetKeyValueCase{"ReplacesALastLineWithoutNewline", "a=1\nk=1", "k", "2", nullptr,
                        "a=1\nk=2\n"},
        SetKeyValueCase{"CommentedKeyIsNoMatch", "#k=1\n", "k", "2", nullptr, "#k=1\nk=2\n"},
        SetKeyValueCase{"EmptyFile", "", "k", "", nullptr, "k=\n"},
        SetKeyValueCase{"OtherLinesKeptByteForByte", "x=1\r\n\t\n[ s ]\nk=0\n", "k", "1", nullptr,
                        "x=1\r\n\t\n[ s ]\nk=1\n"}),
    [](const auto &tc) { return std::string(tc.param.name); });

TEST(VLIBCFileSetKeyValue, DirectoryAndBadArguments) {
    TempDir dir("vels-fw");
    // A directory is an open failure, not a bad argument, and the listing below shows that no
    // temporary file was left inside it.
    EXPECT_EQ(VLIBCFileSetKeyValue(dir.path().c_str(), "k", "v", nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(ListDir(dir.path()).size(), 0u);
    std::string path = dir / "f";
    EXPECT_EQ(VLIBCFileSetKeyValue(nullptr, "k", "v", nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCFileSetKeyValue(path.c_str(), nullptr, "v", nullptr), -1);
    EXPECT_EQ(VLIBCFileSetKeyValue(path.c_str(), "k", nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    // The parent directory does not exist; the writer reports that and does not create it.
    EXPECT_EQ(VLIBCFileSetKeyValue((dir / "no/dir/f").c_str(), "k", "v", nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

// A key or value with a line break (or a key with "=") would add lines or another key to the
// file; a format other than the two key=value forms would be handed arguments it does not
// take. Each is refused by every writer, and the file stays as it was (or absent).
struct BadWrite {
    const char *key;
    const char *value;
    const char *format;
};

// Each row has one bad field and is otherwise valid, so a refusal can only come from that field.
// The value "v\nextra=1" would write the two lines "k=v" and "extra=1". The last format lacks the
// newline, so the next line of the file would join the new one.
const BadWrite kBadWrites[] = {
    {"k", "v\nextra=1", nullptr}, {"k", "v\r", nullptr},   {"k\nx", "v", nullptr},
    {"a=b", "v", nullptr},        {"k", "v", "%s:%s\n"},   {"k", "v", "%s=%s=%s\n"},
    {"k", "v", "%s=%d\n"},        {"k", "v", "%s = %s\n"}, {"k", "v", "%s=%s"},
};

TEST(VLIBCHashFileHash2File, LineBreaksAndForeignFormats) {
    TempDir dir("vels-fw");
    std::string existing = dir / "existing.conf";
    std::string absent = dir / "absent.conf";
    const std::string content = "a=1\nk=old\n";
    WriteFile(existing, content);
    for (const BadWrite &b : kBadWrites) {
        SCOPED_TRACE(std::string(b.key) + " / " + b.value + " / " + (b.format ? b.format : ""));
        // The absent path shows that a refused call creates no file, the existing one that it
        // changes none.
        for (const std::string &path : {existing, absent}) {
            EXPECT_EQ(VLIBCFileSetKeyValue(path.c_str(), b.key, b.value, b.format), -1);
            EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);

            // A valid pair goes with the bad one, since the whole call must be refused and not
            // just the bad key. The hashes are built anew for each path because a successful
            // VLIBCFileSetKeys takes matched keys out of them.
            auto set = MakeHash({{"ok", "1"}, {b.key, b.value}});
            // The existing file has a line for "a", so this key would be used up if the rewrite
            // started before the checks.
            auto remove = MakeHash({{"a", ""}});
            EXPECT_EQ(VLIBCFileSetKeys(path.c_str(), set.get(), remove.get(), b.format), -1);
            EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
            EXPECT_EQ(set->count, 2) << "a refused call takes no key out of the hashes";
            EXPECT_EQ(remove->count, 1);

            // This writer replaces the whole content, so the comparison after the loop also shows
            // that it refuses before it empties the file.
            EXPECT_EQ(VLIBCFileSetPair(path.c_str(), set.get(), b.format), -1);
            EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        }
        EXPECT_EQ(ReadFile(existing), content);
        EXPECT_FALSE(vels::test::FileExists(absent));
    }
}

TEST(VLIBCHashFileHash2File, HashToStreamChecksFormatAndSection) {
    auto hash = MakeHash({{"k", "v"}});
    char buf[256] = {};
    FILE *fp = fmemopen(buf, sizeof buf, "w");
    ASSERT_NE(fp, nullptr);
    // The check itself reports ERR_BAD_FORMAT, while the writer given the same format reports
    // ERR_BAD_PARAMETERS. A caller sees a different code depending on which of the two it called.
    EXPECT_EQ(VLIBCFileCheckFormat("%s:%s\n"), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_FORMAT);
    EXPECT_EQ(VLIBCHashFileHash2File(fp, nullptr, hash.get(), "%s:%s\n"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    // Put between brackets, this name would come out as two headers, [sec] and [other].
    EXPECT_EQ(VLIBCHashFileHash2File(fp, "sec]\n[other", hash.get(), nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCHashFileHash2File(nullptr, nullptr, hash.get(), nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    fclose(fp);
    // Read after fclose, which flushes the stream: anything a refused call had buffered would be
    // in the array by now.
    EXPECT_STREQ(buf, "");
}

TEST(VLIBCFileCheckFormat, AcceptsTheTwoKeyValueForms) {
    EXPECT_EQ(VLIBCFileCheckFormat(nullptr), 1);
    EXPECT_EQ(VLIBCFileCheckFormat("%s=%s\n"), 1);
    EXPECT_EQ(VLIBCFileCheckFormat("%s=\"%s\"\n"), 1);
    for (const BadWrite &b : kBadWrites) {
        // Rows with a null format are bad in their key or value; null itself is an accepted
        // format.
        if (b.format == nullptr)
            continue;
        SCOPED_TRACE(b.format);
        // Each round expects the same code, so it is cleared to keep the previous round from
        // satisfying the check.
        VLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(VLIBCFileCheckFormat(b.format), 0);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_FORMAT);
    }
}

// Slot order in a 31-bucket hash: "a" is in slot 4, "abcd" in 13, "abcde" in 21.
TEST(VLIBCHashFileHash2File, WritesSectionAndEntriesInSlotOrder) {
    // The keys go in out of slot order, so output in insertion order would fail the comparison.
    auto hash = MakeHash({{"abcde", "3"}, {"a", "1"}, {"abcd", "2"}, {"gone", "x"}});
    // A removed entry must not be written, although its slot had been in use.
    ASSERT_NE(VLIBCSzHashRemoveKey(hash.get(), "gone"), nullptr);
    char buf[256] = {};
    FILE *fp = fmemopen(buf, sizeof buf, "w");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(VLIBCHashFileHash2File(fp, "main", hash.get(), "%s=\"%s\"\n"), 0);
    // A null hash is allowed here and gives the section header alone; VLIBCFileSetPair refuses
    // one.
    EXPECT_EQ(VLIBCHashFileHash2File(fp, "empty", nullptr, nullptr), 0);
    fclose(fp);
    EXPECT_STREQ(buf, "[main]\na=\"1\"\nabcd=\"2\"\nabcde=\"3\"\n[empty]\n");
}

TEST(VLIBCFileSetPair, WritesTheWholeHash) {
    TempDir dir("vels-fw");
    std::string path = dir / "pairs.conf";
    // The old content has 20 bytes and the new one 11, so a file that was not truncated would show
    // a tail of old text.
    WriteFile(path, "old=line\nmore=lines\n");
    auto hash = MakeHash({{"abcd", "2"}, {"a", "1"}});
    EXPECT_EQ(VLIBCFileSetPair(path.c_str(), hash.get(), nullptr), 0);
    EXPECT_EQ(ReadFile(path), "a=1\nabcd=2\n");
    EXPECT_EQ(VLIBCFileSetPair(path.c_str(), nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

// Content that never reaches the file (here: the process may write only 8 bytes of a file) is
// reported as a failed write, not as success.
TEST(VLIBCFileSetPair, ReportsAFailedFlush) {
    TempDir dir("vels-fw");
    std::string path = dir / "pairs.conf";
    // The lowered limit and the ignored signal end with the child. It exits with 100 when the
    // limit cannot be set, 1 when the write is not reported as failed, and 2 when the error code
    // is wrong.
    int rc = vels::test::InChild([&] {
        // By default SIGXFSZ ends the process; when it is ignored, a write past the limit fails
        // with EFBIG and the writer can report it.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {8, 8};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0)
            return 100;
        // The line is 205 bytes long, 3 for the key, 1 for the equals sign, 200 for the value and
        // 1 for the newline, far past the limit of 8.
        auto hash = MakeHash({{"key", std::string(200, 'v')}});
        if (VLIBCFileSetPair(path.c_str(), hash.get(), nullptr) != -1)
            return 1;
        return VLIBCErrGet() == ERR_WRITE_FAILED ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
}

struct SetKeysCase {
    const char *name;
    const char *before;
    std::vector<std::pair<std::string, std::string>> set;
    // An empty list is passed to the writer as a null hash, not as an empty one.
    std::vector<std::string> remove;
    const char *format;
    const char *after;
    // The sum of lines replaced, removed and appended. Replacing c, removing b and appending d
    // gives 3.
    int changes;
    // In slot order. A key that replaced a line is taken out of the set hash, so a caller can tell
    // the two apart after the call. A key that was never written, such as the empty one, stays as
    // well.
    std::vector<std::string> setLeft; // the keys that were appended
};

void PrintTo(const SetKeysCase &c, std::ostream *os) {
    *os << c.name;
}

class VLIBCFileSetKeysRewrite : public ::testing::TestWithParam<SetKeysCase> {};

TEST_P(VLIBCFileSetKeysRewrite, RewritesTheFile) {
    const SetKeysCase &c = GetParam();
    TempDir dir("vels-fw");
    std::string path = dir / "settings.conf";
    if (c.before != kMissing)
        WriteFile(path, c.before);
    auto set = MakeHash(c.set);
    vels::test::HashPtr remove;
    if (!c.remove.empty()) {
        // MakeHash takes pairs, so the keys to remove get an empty value.
        std::vector<std::pair<std::string, std::string>> r;
        for (const auto &k : c.remove)
            r.emplace_back(k, "");
        remove = MakeHash(r);
    }
    EXPECT_EQ(VLIBCFileSetKeys(path.c_str(), set.get(), remove.get(), c.format), c.changes);
    EXPECT_EQ(ReadFile(path), c.after);
    // Checked after the call, because the writer changes the hash it is given.
    EXPECT_EQ(HashKeys(set.get()), c.setLeft);
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"settings.conf"});
}

// Unlike the single-key writer, this one changes only the first line of a key: k=1, x=0, k=2 keeps
// its k=2. Removal is looked up first: with k in both hashes the line k=1 is dropped, k is still
// in the set hash and is appended as k=2, which counts as 2 changes. A line quoted as a whole,
// "k=1", matches k after trimming, but a quoted word without an equals sign is kept.
INSTANTIATE_TEST_SUITE_P(
    core_file_write, VLIBCFileSetKeysRewrite,
    ::testing::Values(
        SetKeysCase{"MissingFileGetsAddedLinesInSlotOrder",
                    kMissing,
                    {{"abcde", "3"}, {"abcd", "2"}, {"a", "1"}},
                    {},
                    nullptr,
                    "a=1\nabcd=2\nabcde=3\n",
                    3,
                    {"a", "abcd", "abcde"}},
        SetKeysCase{"ReplacesFirstLineKeepsSecond",
                    "k=1\nx=0\nk=2\n",
                    {{"k", "9"}},
                    {},
                    "%s=\"%s\"\n",
                    "k=\"9\"\nx=0\nk=2\n",
                    1,
                    {}},
        SetKeysCase{"RemovesAndSetsInOnePass",
                    "; c\na=1\n[s]\nb=2\nc=3\n",
                    {{"c", "new"}, {"d", "4"}},
                    {"b"},
                    nullptr,
                    "; c\na=1\n[s]\nc=new\nd=4\n",
                    3,
                    {"d"}},
        SetKeysCase{"RemoveWinsOverSet", "k=1\n", {{"k", "2"}}, {"k"}, nullptr, "k=2\n", 2, {"k"}},
        SetKeysCase{"IndentedCommentsAndKeylessLinesStay",
                    "  #k=1\n\"k\"\nplain\n=k\n",
                    {{"k", "2"}},
                    {},
                    nullptr,
                    "  #k=1\n\"k\"\nplain\n=k\nk=2\n",
                    1,
                    {"k"}},
        SetKeysCase{
            "TrimmedQuotedKeyMatches", " \"k=1\" \n", {{"k", "2"}}, {}, nullptr, "k=2\n", 1, {}},
        SetKeysCase{
            "NewlineBeforeAddedLine", "a=1", {{"b", "2"}}, {}, nullptr, "a=1\nb=2\n", 1, {"b"}},
        // The replaced last line already ends with its newline: no blank line before the added one.
        SetKeysCase{"ReplacedLastLineWithoutNewline",
                    "a=1\nk=1",
                    {{"k", "2"}, {"b", "3"}},
                    {},
                    nullptr,
                    "a=1\nk=2\nb=3\n",
                    2,
                    {"b"}},
        SetKeysCase{"NothingToDoStillRewrites", "a=1\n", {}, {"zz"}, nullptr, "a=1\n", 0, {}},
        SetKeysCase{"EmptyKeyIsNotAdded", "a=1\n", {{"", "x"}}, {}, nullptr, "a=1\n", 0, {""}}),
    [](const auto &tc) { return std::string(tc.param.name); });

TEST(VLIBCFileSetKeys, NewFileIsModeSixFourFour) {
    TempDir dir("vels-fw");
    std::string path = dir / "new.conf";
    // Under this mask a plain create with 0644 would give 0600, so the mode expected below shows
    // that the mask does not reduce it.
    mode_t old = umask(077);
    auto set = MakeHash({{"k", "v"}});
    EXPECT_EQ(VLIBCFileSetKeys(path.c_str(), set.get(), nullptr, nullptr), 1);
    // Restored before the first ASSERT, which could leave the test early and keep the tight mask
    // for later tests.
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_gid, getgid());
}

TEST(VLIBCFileSetKeys, DirectoryIsRefused) {
    TempDir dir("vels-fw");
    auto set = MakeHash({{"k", "v"}});
    EXPECT_EQ(VLIBCFileSetKeys(dir.path().c_str(), set.get(), nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    // The refusal left no temporary file in the directory.
    EXPECT_EQ(ListDir(dir.path()).size(), 0u);
    EXPECT_EQ(VLIBCFileSetKeys(nullptr, set.get(), nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCFileSetKeys((dir / "f").c_str(), nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

// A file that exists but that the caller cannot read is not a missing file: neither writer may
// replace it by a file without its lines. (Run as an unprivileged user who may write the file
// but not read it.)
TEST(VLIBCFileSetKeyValue, IsNeverReplaced) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to switch to an unprivileged user";
    TempDir dir("vels-fw");
    const uid_t nobody = 65534;
    // The unprivileged user owns the directory and could create and rename files in it, so the
    // refusal has to come from the unreadable file and not from the directory's permissions.
    ASSERT_EQ(chown(dir.path().c_str(), nobody, nobody), 0);
    std::string path = dir / "secret.conf";
    const std::string content = "keep=1\nother=2\n";
    // Mode 0200 lets the owner write but not read.
    WriteFile(path, content, 0200);
    ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);

    for (int writer = 0; writer < 2; ++writer) {
        SCOPED_TRACE(writer == 0 ? "VLIBCFileSetKeyValue" : "VLIBCFileSetKeys");
        int rc = vels::test::InChild([&] {
            // The order matters: once setuid has given up root, the groups and the group id can no
            // longer be changed.
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
                return 100;
            auto set = MakeHash({{"k", "v"}});
            int r = writer == 0 ? VLIBCFileSetKeyValue(path.c_str(), "k", "v", nullptr)
                                : VLIBCFileSetKeys(path.c_str(), set.get(), nullptr, nullptr);
            if (r != -1)
                return 1;
            return VLIBCErrGet() == ERR_OPEN_FAILED ? 0 : 2;
        });
        EXPECT_EQ(rc, 0);
        // The parent is still root and can read the file despite its mode.
        EXPECT_EQ(ReadFile(path), content);
    }
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"secret.conf"});
}

// A link at a key writer's path is followed where only the directory's writers could have put
// it. In a sticky directory such as /tmp anyone may plant one: following it there would copy the
// file it names (a file the planter may not read) next to the link, with that file's mode.
TEST(VLIBCFileSetKeyValue, FollowedExceptInAStickyDirectory) {
    struct {
        const char *writer;
        bool sticky;
        // For VLIBCFileSetKeys the 1 is the number of changes, here one appended line; for
        // VLIBCFileSetKeyValue it means success.
        int result;
    } cases[] = {
        {"VLIBCFileSetKeyValue", false, 1},
        {"VLIBCFileSetKeyValue", true, -1},
        {"VLIBCFileSetKeys", false, 1},
        {"VLIBCFileSetKeys", true, -1},
    };
    const std::string content = "secret=1\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.writer) + (c.sticky ? " sticky" : " plain"));
        // The target lives in a directory of its own, so the listing at the end shows only the
        // link's name and any temporary file left beside it.
        TempDir elsewhere("vels-fw"), dir("vels-fw");
        std::string target = elsewhere / "target.conf";
        std::string path = dir / "settings.conf";
        WriteFile(target, content, 0644);
        // 01777 is the usual mode of /tmp; chmod sets it in full regardless of the umask.
        ASSERT_EQ(chmod(dir.path().c_str(), c.sticky ? 01777 : 0755), 0);
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        auto set = MakeHash({{"k", "v"}});
        VLIBCErrSet(0, nullptr, 0);
        const int rc = std::string(c.writer) == "VLIBCFileSetKeyValue"
                           ? VLIBCFileSetKeyValue(path.c_str(), "k", "v", nullptr)
                           : VLIBCFileSetKeys(path.c_str(), set.get(), nullptr, nullptr);
        EXPECT_EQ(rc, c.result);
        // Holds in both outcomes: even a link that is followed is only read through, and its
        // target is not written.
        EXPECT_EQ(ReadFile(target), content);
        struct stat st;
        // lstat looks at the link itself, where stat would report on the target.
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        if (c.result < 0) {
            EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        } else {
            // The target's lines were copied and the rename then put a regular file in place of
            // the link, here with "secret=1" and "k=v".
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(ReadFile(path), content + "k=v\n");
        }
        EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"settings.conf"});
    }
}

TEST(VLIBCFileTouch, CreatesMissingAndLeavesExisting) {
    TempDir dir("vels-fw");
    std::string path = dir / "marker";
    EXPECT_EQ(VLIBCFileTouch(path.c_str()), 0);
    EXPECT_EQ(ReadFile(path), "");

    WriteFile(path, "content");
    // Access and modification times are set far in the past, so that any update of them would be
    // noticed.
    struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    EXPECT_EQ(VLIBCFileTouch(path.c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // An existing file keeps its time, unlike with the touch command, so this call cannot be used
    // to refresh a marker's age.
    EXPECT_EQ(st.st_mtime, 1000);
    EXPECT_EQ(ReadFile(path), "content");

    // A directory and a path with a missing parent both fail; the error code is checked only for
    // the null path after them.
    EXPECT_EQ(VLIBCFileTouch(dir.path().c_str()), -1);
    EXPECT_EQ(VLIBCFileTouch((dir / "no/dir").c_str()), -1);
    EXPECT_EQ(VLIBCFileTouch(nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

} // namespace
