#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/hash.h>
#include <vlibc/list.h>
#include <vlibc/owners.hpp>

#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using vels::test::TempDir;
using vels::test::WriteFile;

namespace {

// A caller's hash, passed by address to the readers as they expect.
struct Hash {
    vlibc::SzHashPtr p{VLIBCHashAlloc(0)};
    std::map<std::string, std::string> Map() const {
        std::map<std::string, std::string> out;
        for (int i = 0; i < p->buckets; ++i)
            if (p->slots[i].key != nullptr)
                out[p->slots[i].key] = p->slots[i].value;
        return out;
    }
};

struct List {
    vlibc::SzListPtr p{VLIBCSzListAlloc(0)};
    std::vector<std::string> Items() const {
        std::vector<std::string> out;
        for (int i = 0; i < p->count; ++i)
            out.emplace_back(VLIBCSzListGet(p.get(), i));
        return out;
    }
};

using Pairs = std::map<std::string, std::string>;
using Strings = std::vector<std::string>;

} // namespace

TEST(VLIBCFileGetKeyValue, ValuesAreTrimmedThenUnquotedOnce) {
    struct Case {
        const char *content, *key;
        int flags, size;
        int result;
        const char *value; // expected buffer when result > 0
        int error;         // expected code when result <= 0
    } cases[] = {
        {"key = \" a b \" \n", "key", 0, 64, 6, " a b ", 0},
        {"key= \"a b\" \n", "key", 0, 64, 4, "a b", 0},
        {"key=\"\"\n", "key", 0, 64, 1, "", 0},
        {"key=\"\n", "key", 0, 64, 2, "\"", 0},
        {"key='x'\n", "key", 0, 64, 4, "'x'", 0},
        {"key=a=b=c\n", "key", 0, 64, 6, "a=b=c", 0},
        {"==key=v\n", "key", 0, 64, 2, "v", 0},
        {"key=v\r\n", "key", 0, 64, 2, "v", 0},
        {"other=1\nkey=last line without newline", "key", 0, 64, 26, "last line without newline",
         0},
        {"[section]\nkey=v\n", "key", 0, 64, 2, "v", 0},
        {"key=\n", "key", 0, 64, 0, nullptr, ERR_KEY_NOT_FOUND},
        {"key\n", "key", 0, 64, 0, nullptr, ERR_KEY_NOT_FOUND},
        {"KEY=v\n", "key", 0, 64, 0, nullptr, ERR_KEY_NOT_FOUND},
        {"keys=v\n", "key", 0, 64, 0, nullptr, ERR_KEY_NOT_FOUND},
        {"#key=x\n;key=y\nkey=z\n", "key", 0, 64, 2, "z", 0},
        {"  #key=x\n", "key", 0, 64, 0, nullptr, ERR_KEY_NOT_FOUND},
        {"  #key=x\n", "#key", 0, 64, 2, "x", 0},
        {"key=1\nkey=2\n", "key", 0, 64, 2, "1", 0},
        {"key\nkey=2\n", "key", 0, 64, 0, nullptr, ERR_KEY_NOT_FOUND}, // first match has no value
        {"key=  \n", "key", 0, 64, 1, "", 0},
        {"key=1\nkey=2\n", "key", FILE_GET_LAST, 64, 2, "2", 0},
        {"key=1\nkey=\n", "key", FILE_GET_LAST, 64, 2, "1", 0},
        {"key=123456789012345\n", "key", 0, 16, 16, "123456789012345", 0},
        {"key=123456789012345\n", "key", 0, 15, -1, nullptr, ERR_BUFFER_TOO_SMALL},
        {"key=1\nkey=too long\n", "key", FILE_GET_LAST, 4, -1, nullptr, ERR_BUFFER_TOO_SMALL},
        {"key=v\n", "key", -1, 64, -1, nullptr, ERR_BAD_PARAMETERS},
    };
    TempDir dir;
    for (const Case &c : cases) {
        std::string path = dir / "velsinfo.conf";
        WriteFile(path, c.content);
        char buffer[64];
        memset(buffer, 'X', sizeof(buffer));
        VLIBCErrSet(0, nullptr, 0);
        int rc = VLIBCFileGetKeyValue(path.c_str(), c.key, buffer, c.size, c.flags);
        EXPECT_EQ(rc, c.result) << c.content;
        if (c.result > 0) {
            EXPECT_STREQ(buffer, c.value) << c.content;
        } else {
            EXPECT_EQ(VLIBCErrGet(), c.error) << c.content;
        }
        // The many-keys reader gives the same answer, beside a key it does not find.
        char other[8];
        const char *keys[] = {c.key, "zz"};
        char *buffers[] = {buffer, other};
        const int sizes[] = {c.size, 8};
        int results[2];
        memset(buffer, 'X', sizeof(buffer));
        if (c.flags >= 0) {
            EXPECT_EQ(
                VLIBCFileGetKeyValues(path.c_str(), keys, buffers, sizes, results, 2, c.flags), 0);
            EXPECT_EQ(results[0], c.result) << c.content;
            EXPECT_EQ(results[1], 0) << c.content;
            if (c.result > 0) {
                EXPECT_STREQ(buffer, c.value) << c.content;
            }
        }
    }
}

// A line ends at its first zero byte: what follows up to the newline is no line of its own.
TEST(VLIBCFileGetKeyValue, LinesEndAtAZeroByte) {
    TempDir dir;
    std::string path = dir / "f";
    const char text[] = "a=1\0b=2\nkey=v\0w\nc=3";
    WriteFile(path, std::string(text, sizeof(text) - 1));
    struct {
        const char *key;
        int result;
        const char *value;
    } cases[] = {{"a", 2, "1"}, {"b", 0, ""}, {"key", 2, "v"}, {"w", 0, ""}, {"c", 2, "3"}};
    for (const auto &c : cases) {
        char buffer[16] = "";
        EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), c.key, buffer, 16, 0), c.result) << c.key;
        if (c.result > 0) {
            EXPECT_STREQ(buffer, c.value) << c.key;
        }
    }
    Hash hash;
    EXPECT_EQ(VLIBCFileGetPair(path.c_str(), vlibc::InOut(hash.p)), 3);
    EXPECT_EQ(hash.Map(), (Pairs{{"a", "1"}, {"key", "v"}, {"c", "3"}}));
}

TEST(VLIBCFileGetKeyValues, UnreadableFileFailsEveryKey) {
    TempDir dir;
    char a[8], b[8];
    const char *keys[] = {"a", "b"};
    char *buffers[] = {a, b};
    const int sizes[] = {8, 8};
    int results[2] = {5, 5};
    EXPECT_EQ(VLIBCFileGetKeyValues((dir / "missing").c_str(), keys, buffers, sizes, results, 2, 0),
              -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(results[0], -1);
    EXPECT_EQ(results[1], -1);
    EXPECT_EQ(VLIBCFileGetKeyValues(dir.path().c_str(), keys, buffers, sizes, results, 2, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED);
    EXPECT_EQ(VLIBCFileGetKeyValues(dir.path().c_str(), keys, buffers, sizes, results, -1, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VLIBCFileGetKeyValue, SizeQueryArgumentsAndMissingFile) {
    TempDir dir;
    std::string path = dir / "f";
    WriteFile(path, "key=value\n");
    char buffer[8];
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), "key", nullptr, 0, 0), 6);
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), "key", nullptr, 8, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCFileGetKeyValue(nullptr, "key", buffer, 8, 0), -1);
    EXPECT_EQ(VLIBCFileGetKeyValue(path.c_str(), nullptr, buffer, 8, 0), -1);
    EXPECT_EQ(VLIBCFileGetKeyValue((dir / "missing").c_str(), "key", buffer, 8, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

// A path that opens but cannot be read (a directory) is a failure, not a file without the key.
TEST(VLIBCFileGetKeyValue, ReadErrorIsAFailureNotAnAbsentKey) {
    TempDir dir;
    char buffer[16];
    Hash hash;
    List list;
    EXPECT_EQ(VLIBCFileGetKeyValue(dir.path().c_str(), "key", buffer, 16, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED);
    EXPECT_EQ(VLIBCFileGetPair(dir.path().c_str(), vlibc::InOut(hash.p)), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED);
    EXPECT_EQ(VLIBCFileGetKeys(dir.path().c_str(), nullptr, vlibc::InOut(hash.p), "="), -1);
    EXPECT_EQ(VLIBCFileGetSection(dir.path().c_str(), "s", vlibc::InOut(hash.p)), -1);
    EXPECT_EQ(VLIBCFileEnumSection(dir.path().c_str(), vlibc::InOut(list.p)), -1);
    EXPECT_EQ(VLIBCFileReadLines(dir.path().c_str(), vlibc::InOut(list.p)), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED);
}

TEST(VLIBCFileCheckKeyValue, ComparesIgnoringAsciiCase) {
    TempDir dir;
    std::string path = dir / "f";
    WriteFile(path, "support_raid=\"YES\"\nempty=\nlong=" + std::string(600, 'x') + "\n");
    struct {
        const char *key, *expected;
        int result;
    } cases[] = {{"support_raid", "yes", 1},
                 {"support_raid", "no", 0},
                 {"missing", "yes", 0},
                 {"empty", "", 0},
                 {"long", "x", 0}};
    for (auto c : cases)
        EXPECT_EQ(VLIBCFileCheckKeyValue(path.c_str(), c.key, c.expected), c.result) << c.key;
    EXPECT_EQ(VLIBCFileCheckKeyValue(path.c_str(), nullptr, "yes"), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VLIBCFileLineKeyMatch, KeyIsTheFirstPieceBetweenEqualsSigns) {
    struct {
        const char *line, *key;
        int result;
    } cases[] = {
        {"key=v\n", "key", 1}, {"  key  = v", "key", 1}, {"\"key\"=v", "key", 1},
        {"==key=v", "key", 1}, {"key\n", "key", 1},      {"key", "ke", 0},
        {"#key=v", "key", 0},  {";key=v", "key", 0},     {" #key=v", "#key", 1},
        {"Key=v", "key", 0},   {"===", "", 0},           {"", "", 0},
    };
    for (auto c : cases)
        EXPECT_EQ(VLIBCFileLineKeyMatch(c.line, c.key), c.result) << c.line;
    EXPECT_EQ(VLIBCFileLineKeyMatch(nullptr, "k"), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VLIBCFileGetPair, EveryPairLaterLinesWin) {
    TempDir dir;
    std::string path = dir / "f";
    WriteFile(path, "# comment=1\n; other=2\na = 1\nb=\"two words\"\nempty=\n=nokey\nnoequals\n"
                    "  \"q\" = \"x\" \n[section]\na=3\nc=x=y\n");
    Hash hash;
    ASSERT_TRUE(VLIBCSzHashSetValue(vlibc::InOut(hash.p), "before", "kept") >= 0);
    EXPECT_EQ(VLIBCFileGetPair(path.c_str(), vlibc::InOut(hash.p)), 6);
    EXPECT_EQ(hash.Map(), (Pairs{{"before", "kept"},
                                 {"a", "3"},
                                 {"b", "two words"},
                                 {"empty", ""},
                                 {"q", "x"},
                                 {"c", "x=y"}}));
    EXPECT_EQ(VLIBCFileGetPair(nullptr, vlibc::InOut(hash.p)), -1);
    EXPECT_EQ(VLIBCFileGetPair((dir / "missing").c_str(), vlibc::InOut(hash.p)), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

// A line that does not split into a pair is passed over, but leaves ERR_BAD_PARAMETERS as the
// recorded error, as the pair split reports it; comment lines (outside a section) are not split.
TEST(VLIBCFileGetPair, LinesWithoutAPairLeaveBadParameters) {
    struct {
        bool section; // VLIBCFileGetSection of "s" instead of VLIBCFileGetPair
        const char *content;
        int count, error;
    } cases[] = {
        {false, "a=1\nb=\n", 2, 0},
        {false, "# note\n;x\na=1\n", 1, 0},
        {false, "a=1\n\nb=2\n", 2, ERR_BAD_PARAMETERS},
        {false, "a=1\n = x\n", 1, ERR_BAD_PARAMETERS},
        {true, "top\n[s]\na=1\n", 1, 0},
        {true, "[s]\na=1\n\n[t]\n", 1, ERR_BAD_PARAMETERS},
        {true, "[s]\n# note\na=1\n", 1, ERR_BAD_PARAMETERS},
    };
    TempDir dir;
    for (const auto &c : cases) {
        std::string path = dir / "f";
        WriteFile(path, c.content);
        Hash hash;
        VLIBCErrSet(0, nullptr, 0);
        const int n = c.section ? VLIBCFileGetSection(path.c_str(), "s", vlibc::InOut(hash.p))
                                : VLIBCFileGetPair(path.c_str(), vlibc::InOut(hash.p));
        EXPECT_EQ(n, c.count) << c.content;
        EXPECT_EQ(VLIBCErrGet(), c.error) << c.content;
    }
}

TEST(VLIBCFileGetKeys, WantedKeysFirstLineWinsAllKeysLastLineWins) {
    TempDir dir;
    std::string path = dir / "f";
    WriteFile(path, "#a=0\na=1\nb = \"2\"\na=3\n==c=4=5\nd:6\nempty=\nnosep\n");
    struct {
        Strings wanted; // empty: no key list
        bool passList;
        const char *separators;
        Pairs expected;
    } cases[] = {
        {{}, false, "=", {{"a", "3"}, {"b", "2"}, {"c", "4=5"}, {"empty", ""}}},
        {{}, true, "=", {{"a", "3"}, {"b", "2"}, {"c", "4=5"}, {"empty", ""}}},
        {{"a", "c", "zz"}, true, "=", {{"a", "1"}, {"c", "4=5"}}},
        {{"d", "a"}, true, "=:", {{"a", "1"}, {"d", "6"}}},
        // A key named twice takes two lines of it.
        {{"a", "a"}, true, "=", {{"a", "3"}}},
        {{"a", "a", "a"}, true, "=", {{"a", "3"}}},
    };
    for (const auto &c : cases) {
        List keys;
        for (const auto &k : c.wanted)
            VLIBCSzListPush(vlibc::InOut(keys.p), k.c_str());
        Hash hash;
        int n = VLIBCFileGetKeys(path.c_str(), c.passList ? keys.p.get() : nullptr,
                                 vlibc::InOut(hash.p), c.separators);
        EXPECT_EQ(n, int(c.expected.size()));
        EXPECT_EQ(hash.Map(), c.expected);
    }
}

TEST(VLIBCFileGetSection, OnlyTheFirstSectionOfThatName) {
    TempDir dir;
    std::string path = dir / "f";
    WriteFile(path, "a=top\n[other]\na=o\n[ main ]\na=spaced\n[main]  \na = 1\n#b=2\n"
                    "; c = 3\nnoequals\n=x\n\n[next]\nd=4\n[main]\ne=5\n");
    Hash hash;
    EXPECT_EQ(VLIBCFileGetSection(path.c_str(), "main", vlibc::InOut(hash.p)), 3);
    EXPECT_EQ(hash.Map(), (Pairs{{"a", "1"}, {"#b", "2"}, {"; c", "3"}}));
    Hash none;
    EXPECT_EQ(VLIBCFileGetSection(path.c_str(), "missing", vlibc::InOut(none.p)), 0);
    EXPECT_EQ(VLIBCFileGetSection(path.c_str(), nullptr, vlibc::InOut(none.p)), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VLIBCFileGetSectionValue, ValueOrWhichPartIsMissing) {
    TempDir dir;
    std::string path = dir / "f";
    WriteFile(path, "[s]\nkey=abcdef\n[empty]\n");
    char value[16];
    struct {
        const char *file, *section, *key;
        int size, result;
        const char *value;
        int error;
    } cases[] = {
        {path.c_str(), "s", "key", 16, 0, "abcdef", 0},
        {path.c_str(), "s", "key", 4, 0, "abc", 0},
        {path.c_str(), "s", "nokey", 16, -1, nullptr, ERR_KEY_NOT_FOUND},
        {path.c_str(), "empty", "key", 16, -1, nullptr, ERR_SECTION_NOT_FOUND},
        {path.c_str(), "missing", "key", 16, -1, nullptr, ERR_SECTION_NOT_FOUND},
        {nullptr, "s", "key", 16, -1, nullptr, ERR_BAD_PARAMETERS},
        {path.c_str(), "s", "key", 0, -1, nullptr, ERR_BAD_PARAMETERS},
    };
    for (auto c : cases) {
        EXPECT_EQ(VLIBCFileGetSectionValue(c.file, c.section, c.key, value, c.size), c.result)
            << c.section << " " << c.key;
        if (c.result == 0) {
            EXPECT_STREQ(value, c.value);
        } else {
            EXPECT_EQ(VLIBCErrGet(), c.error);
        }
    }
}

TEST(VLIBCFileEnumSection, NamesAsWrittenBetweenTheBrackets) {
    TempDir dir;
    std::string path = dir / "f";
    WriteFile(path, "k=v\n[a]\n[ b c ]  \n x=[y]\n[d] x\n[e]]\n[]\n[a]\n");
    List list;
    EXPECT_EQ(VLIBCFileEnumSection(path.c_str(), vlibc::InOut(list.p)), 5);
    EXPECT_EQ(list.Items(), (Strings{"a", " b c ", "e]", "", "a"}));

    WriteFile(path, "[a]\n[" + std::string(1030, 'x') + "]\n");
    List tooLong;
    EXPECT_EQ(VLIBCFileEnumSection(path.c_str(), vlibc::InOut(tooLong.p)), -1);
}

TEST(VLIBCFileMatchSection, HeaderTests) {
    struct {
        const char *line;
        int header;        // VLIBCFileIsSectionLine
        const char *name;  // VLIBCFileSectionNameGet into 8 bytes, null when 0
        const char *match; // section name that VLIBCFileMatchSection accepts, or null
    } cases[] = {
        {"[a]", 1, "a", "a"},
        {"[a]  \n", 1, "a", "a"},
        {"[a]\t\r\n", 1, "a", "a"},
        {"[ a ]", 1, " a ", " a "},
        {"[]", 1, "", ""},
        {"[a", 0, nullptr, nullptr},
        {"a]", 0, nullptr, nullptr},
        {"]", 0, nullptr, nullptr},
        {"[", 0, nullptr, nullptr},
        {" [a]", 0, nullptr, nullptr},
        {"[a] x", 0, nullptr, nullptr},
        {"[a]]", 1, "a]", "a]"},
        {"[12345678]", 1, nullptr, "12345678"}, // name needs 9 bytes with its zero
        {"[a]\xa0", 0, nullptr, nullptr},       // bytes above 0x7F are not blanks
    };
    for (auto c : cases) {
        const int len = int(strlen(c.line));
        EXPECT_EQ(VLIBCFileIsSectionLine(c.line, len), c.header) << c.line;
        char name[8] = "junk";
        EXPECT_EQ(VLIBCFileSectionNameGet(c.line, len, name, sizeof(name)), c.name ? 1 : 0)
            << c.line;
        if (c.name) {
            EXPECT_STREQ(name, c.name);
        }
        if (c.match) {
            EXPECT_EQ(VLIBCFileMatchSection(c.line, len, c.match), 1) << c.line;
        }
    }
    EXPECT_EQ(VLIBCFileMatchSection("[ab]", 4, "a"), 0);
    EXPECT_EQ(VLIBCFileMatchSection("[a]b", 4, "a"), 0);
    EXPECT_EQ(VLIBCFileMatchSection("[ a ]", 5, "a"), 0);
    EXPECT_EQ(VLIBCFileMatchSection(nullptr, 0, "a"), -1);
}

// An empty line handed over by length lies at the very start of a page whose predecessor is not
// mapped: a test that scans back from line[length - 1] faults.
TEST(VLIBCFileMatchSection, LengthZeroNeverReadsBeforeTheLine) {
    const long page = sysconf(_SC_PAGESIZE);
    void *map =
        mmap(nullptr, size_t(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    ASSERT_EQ(mprotect(map, size_t(page), PROT_NONE), 0);
    char *line = static_cast<char *>(map) + page;
    memcpy(line, "[]", 3);
    char name[8];
    EXPECT_EQ(VLIBCFileIsSectionLine(line, 0), 0);
    EXPECT_EQ(VLIBCFileSectionNameGet(line, 0, name, sizeof(name)), 0);
    EXPECT_EQ(VLIBCFileMatchSection(line, 0, ""), 0);
    EXPECT_EQ(VLIBCFileIsSectionLine(line, -3), 0);
    EXPECT_EQ(VLIBCFileIsSectionLine(line, 2), 1);
    munmap(map, size_t(2 * page));
}

TEST(VLIBCFileReadLines, LinesUnchangedInPiecesOf1023Bytes) {
    TempDir dir;
    std::string path = dir / "f";
    std::string longLine(1500, 'x');
    WriteFile(path, "a=1\n\n" + longLine + "\nlast");
    List list;
    VLIBCSzListPush(vlibc::InOut(list.p), "already");
    EXPECT_EQ(VLIBCFileReadLines(path.c_str(), vlibc::InOut(list.p)), 0);
    EXPECT_EQ(list.Items(), (Strings{"already", "a=1\n", "\n", std::string(1023, 'x'),
                                     std::string(477, 'x') + "\n", "last"}));
    EXPECT_EQ(VLIBCFileReadLines((dir / "missing").c_str(), vlibc::InOut(list.p)), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    VLIBSZLIST *none = nullptr;
    EXPECT_EQ(VLIBCFileReadLines(path.c_str(), &none), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VLIBCFileLineMatch, AnywherePrefixSuffixAndCase) {
    struct {
        const char *line, *pattern;
        int flags, result;
    } cases[] = {
        {"eth0 up\n", "h0", 0, 1},
        {"eth0 up\n", "eth", FILE_MATCH_PREFIX, 1},
        {"eth0 up\n", "up", FILE_MATCH_PREFIX, 0},
        {"eth0 up\n", "up", FILE_MATCH_SUFFIX, 1},
        {"eth0 up", "up", FILE_MATCH_SUFFIX, 1},
        {"eth0 up\n", "up\n", FILE_MATCH_SUFFIX, 0},
        {"a\nb\n", "a", FILE_MATCH_SUFFIX, 0},
        {"a\nb\n", "b", FILE_MATCH_SUFFIX, 1},
        {"up", "eth0 up", FILE_MATCH_SUFFIX, 0},
        {"Eth0 UP", "eth0", 0, 0},
        {"Eth0 UP", "eth0", FILE_MATCH_CASE, 1},
        {"Eth0 UP", "up", FILE_MATCH_CASE | FILE_MATCH_SUFFIX, 1},
        {"Eth0 UP", "ETH", FILE_MATCH_CASE | FILE_MATCH_PREFIX, 1},
        {"GROSSE STRASSE", "straße", FILE_MATCH_CASE, 1},
        {"#eth0", "eth0", 0, 0},
        {";eth0", "", 0, 0},
        {" #eth0", "eth0", 0, 1},
        {"anything", "", 0, 1},
    };
    for (auto c : cases)
        EXPECT_EQ(VLIBCFileLineMatch(c.line, c.pattern, c.flags), c.result)
            << c.line << " / " << c.pattern << " / " << c.flags;
    EXPECT_EQ(VLIBCFileLineMatch("x", "x", -1), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

// Upper-casing may lengthen a string ("ŉ" becomes "ʼN", 2 bytes become 3; "ΐ" becomes
// three code points, 6 bytes): a copy sized by the original cannot hold it, and an emptied
// pattern would match every line.
TEST(VLIBCFileLineMatch, CaseMatchSizesForGrowth) {
    struct {
        const char *line, *pattern;
        int flags, result;
    } cases[] = {
        {"nothing alike", "ŉ", FILE_MATCH_CASE, 0},
        {"nothing alike", "ΐ", FILE_MATCH_CASE | FILE_MATCH_PREFIX, 0},
        {"xʼNx", "ŉ", FILE_MATCH_CASE, 1},
        {"ŉ", "ʼn", FILE_MATCH_CASE | FILE_MATCH_PREFIX, 1},
        {"ΐ", "ΐ", FILE_MATCH_CASE | FILE_MATCH_SUFFIX, 1},
    };
    for (auto c : cases)
        EXPECT_EQ(VLIBCFileLineMatch(c.line, c.pattern, c.flags), c.result)
            << c.line << " / " << c.pattern;
}

TEST(VLIBCFileCheckDir, KindsOfPath) {
    TempDir dir;
    std::string file = dir / "file", sub = dir / "sub";
    WriteFile(file, "x");
    vels::test::MkdirP(sub);
    ASSERT_EQ(symlink(file.c_str(), (dir / "to-file").c_str()), 0);
    ASSERT_EQ(symlink(sub.c_str(), (dir / "to-dir").c_str()), 0);
    ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
    struct {
        std::string path;
        int exist, isDir;
    } cases[] = {{file, 1, 0},
                 {sub, 0, 1},
                 {dir / "to-file", 1, 0},
                 {dir / "to-dir", 0, 1},
                 {dir / "dangling", 0, 0},
                 {dir / "missing", 0, 0}};
    for (const auto &c : cases) {
        VLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(VLIBCFileExist(c.path.c_str()), c.exist) << c.path;
        EXPECT_EQ(VLIBCFileCheckDir(c.path.c_str()), c.isDir) << c.path;
        EXPECT_EQ(VLIBCErrGet(), 0) << c.path;
    }
    EXPECT_EQ(VLIBCFileExist(nullptr), 0);
    for (const char *bad : {"/", "relative/dir", "", "."}) {
        VLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(VLIBCFileCheckDir(bad), 0) << bad;
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS) << bad;
    }
    EXPECT_EQ(VLIBCFileCheckDir((file + "/below").c_str()), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_STAT_FAILED); // ENOTDIR, unlike a missing path
}

TEST(VLIBCFileEnumDir, KindsAndPatterns) {
    TempDir dir;
    WriteFile(dir / "a.conf", "");
    WriteFile(dir / "B.CONF", "");
    WriteFile(dir / "notes", "");
    vels::test::MkdirP(dir / "sub.conf");
    ASSERT_EQ(symlink((dir / "sub.conf").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
    struct {
        const char *pattern;
        int flags;
        Strings names;
    } cases[] = {
        {nullptr, 0, {"B.CONF", "a.conf", "link", "notes", "sub.conf"}},
        {nullptr, FILE_ENUM_FILE, {"B.CONF", "a.conf", "notes"}},
        {nullptr, FILE_ENUM_DIR, {"link", "sub.conf"}},
        {".conf", FILE_ENUM_FILE | FILE_MATCH_SUFFIX, {"a.conf"}},
        {".conf", FILE_MATCH_SUFFIX | FILE_MATCH_CASE, {"B.CONF", "a.conf", "sub.conf"}},
        {"su", FILE_ENUM_DIR | FILE_MATCH_PREFIX, {"sub.conf"}},
    };
    for (const auto &c : cases) {
        List list;
        int n = VLIBCFileEnumDir(dir.path().c_str(), c.pattern, vlibc::InOut(list.p), c.flags);
        Strings got = list.Items();
        std::sort(got.begin(), got.end());
        EXPECT_EQ(n, int(c.names.size()));
        EXPECT_EQ(got, c.names) << (c.pattern ? c.pattern : "(all)") << " " << c.flags;
    }
    List list;
    EXPECT_EQ(VLIBCFileEnumDir((dir / "missing").c_str(), nullptr, vlibc::InOut(list.p), 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(VLIBCFileEnumDir(dir.path().c_str(), nullptr, vlibc::InOut(list.p), -1), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}
