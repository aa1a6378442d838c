/*
 * Checks string helpers on fixed inputs: splitting into lists, trimming, ASCII lowering,
 * replacing, and upper-casing and comparing Unicode text through ICU. Many tests walk a table of
 * cases and check the return value together with the output. The last error code outlives the call
 * that set it, so it is often cleared before a call whose failure code is checked. Lists and
 * buffers are local to each test, and functions that write in place get a writable copy instead of
 * a literal.
 */
#include <vlibc/error.h>
#include <vlibc/list.h>
#include <vlibc/owners.hpp>
#include <vlibc/str.h>

#include "support/strings.h"

#include <gtest/gtest.h>

#include <unicode/ustring.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// p starts as an allocated, empty list, since the split functions refuse a null one. It is handed
// over through InOut, so the list may move as it grows.
struct List {
    vlibc::SzListPtr p{VLIBCSzListAlloc(0)};
};

using vels::test::Entries;

void ClearError() {
    VLIBCErrSet(0, nullptr, 0);
}

using V = std::vector<std::string>;

} // namespace

TEST(VLIBCStrTok, TokAndSep) {
    // tok drops empty pieces and sep keeps them: "a,,b," gives 2 entries against 4, and an empty
    // text gives none against a single empty one. Without delimiters the whole text is one piece.
    struct Case {
        const char *text;
        const char *delimiters;
        V tok;
        V sep;
    } cases[] = {
        {"a,,b,", ",", {"a", "b"}, {"a", "", "b", ""}},
        {",a", ",", {"a"}, {"", "a"}},
        {"", ",", {}, {""}},
        {"a b\tc", " \t", {"a", "b", "c"}, {"a", "b", "c"}},
        {"abc", "", {"abc"}, {"abc"}},
    };
    for (const auto &c : cases) {
        List tok;
        List sep;
        // The return value is the number of entries, so an empty text split by VLIBCStrTok gives
        // 0, not a failure.
        EXPECT_EQ(VLIBCStrTok(c.text, c.delimiters, vlibc::InOut(tok.p)),
                  static_cast<int>(c.tok.size()))
            << c.text;
        EXPECT_EQ(Entries(tok.p.get()), c.tok) << c.text;
        EXPECT_EQ(VLIBCStrSep(c.text, c.delimiters, vlibc::InOut(sep.p)),
                  static_cast<int>(c.sep.size()))
            << c.text;
        EXPECT_EQ(Entries(sep.p.get()), c.sep) << c.text;
    }
    List l;
    VLIBSZLIST *none = nullptr;
    EXPECT_EQ(VLIBCStrTok(nullptr, ",", vlibc::InOut(l.p)), -1);
    // A null list behind a valid address is refused too; the function does not allocate one for
    // the caller.
    EXPECT_EQ(VLIBCStrSep("a", ",", &none), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VLIBCStrTok, TokNextCutsInPlace) {
    // An array and not a pointer to a literal, because the function ends each token by writing
    // into the text.
    char text[] = ";x;;y;";
    // The cursor is the only state between calls, and each call moves it on. Leading and doubled
    // delimiters are skipped, and once the text is used up further calls keep returning null.
    char *cursor = text;
    EXPECT_STREQ(VLIBCStrTokNext(&cursor, ";"), "x");
    EXPECT_STREQ(VLIBCStrTokNext(&cursor, ";"), "y");
    EXPECT_EQ(VLIBCStrTokNext(&cursor, ";"), nullptr);
    EXPECT_EQ(VLIBCStrTokNext(&cursor, ";"), nullptr);
    EXPECT_EQ(VLIBCStrTokNext(nullptr, ";"), nullptr);
}

TEST(VLIBCStrTok, SepPair) {
    // The line is cut at the first "=", so "k=a=b" keeps "a=b" as its value. Both halves are
    // trimmed, and the value loses its enclosing quotes. An empty value is accepted, but a key
    // that is empty after trimming is not.
    struct Case {
        const char *line;
        int result;
        V pair;
    } cases[] = {
        {" key = value ", 0, {"key", "value"}},
        {"k=", 0, {"k", ""}},
        {"k=\"a b\"\n", 0, {"k", "a b"}},
        {"k=a=b", 0, {"k", "a=b"}},
        {"=v", -1, {}},
        {"  =v", -1, {}},
        {"novalue", -1, {}},
    };
    for (const auto &c : cases) {
        List l;
        ClearError();
        EXPECT_EQ(VLIBCStrSepPair(c.line, vlibc::InOut(l.p)), c.result) << c.line;
        // For a refused line the expected pair is empty: nothing may be left half added to the
        // list.
        EXPECT_EQ(Entries(l.p.get()), c.pair) << c.line;
        if (c.result < 0) {
            EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        }
    }
}

TEST(VLIBCStrTrim, SpaceAndQuotes) {
    // Outer white space goes first, then one enclosing pair of quotes; space inside the quotes
    // stays, so "\" a \"" gives " a ". A lone or unmatched quote is kept as text.
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"  \t\r\n", ""},       {"\"", "\""},       {"\"abc", "\"abc"}, {"\"\"", ""},
        {" \"x y\" \n", "x y"}, {"\" a \"", " a "}, {"plain", "plain"}, {"", ""},
    };
    for (const auto &c : cases) {
        std::string in(c.in);
        char dest[32];
        EXPECT_EQ(VLIBCStrTrimSpace(in.data(), dest), static_cast<int>(std::strlen(c.out))) << c.in;
        EXPECT_STREQ(dest, c.out);
        // A null destination trims the source itself, which is why in is a writable copy of the
        // table's literal.
        EXPECT_EQ(VLIBCStrTrimSpace(in.data(), nullptr), static_cast<int>(std::strlen(c.out)))
            << c.in;
        EXPECT_STREQ(in.c_str(), c.out);
    }
    char text[] = "  abc  ";
    ClearError();
    // A destination that starts inside the source would be overwritten while it is read, so it is
    // refused. The source itself is a valid destination, as the next call shows.
    EXPECT_EQ(VLIBCStrTrimSpace(text, text + 2), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VLIBCStrTrimSpace(text, text), 3);
    EXPECT_STREQ(text, "abc");
}

TEST(VLIBCStrTrim, GivenCharacters) {
    char a[] = "--\"x\"--";
    EXPECT_EQ(VLIBCStrTrim(a, nullptr, "-"), 3);
    EXPECT_STREQ(a, "\"x\""); // quotes are not special here
    char b[] = " \tx\n";
    // A null set stands for white space, whereas the empty set below trims nothing and returns the
    // full length of 3.
    EXPECT_EQ(VLIBCStrTrim(b, nullptr, nullptr), 1);
    EXPECT_STREQ(b, "x");
    char c[] = " x ";
    EXPECT_EQ(VLIBCStrTrim(c, nullptr, ""), 3);
    EXPECT_EQ(VLIBCStrTrim(nullptr, nullptr, "-"), -1);
}

TEST(VLIBCStrCaseLower, LowersAsciiOnly) {
    char out[16];
    // The two bytes of the accented letter pass through unchanged; only A to Z are lowered.
    EXPECT_EQ(VLIBCStrCaseLower("AbC-\xc3\x89Z", out, sizeof out), out);
    EXPECT_STREQ(out, "abc-\xc3\x89z");
    char same[] = "MiXeD";
    EXPECT_EQ(VLIBCStrCaseLower(same, same, sizeof same), same);
    EXPECT_STREQ(same, "mixed");
    ClearError();
    // Four letters need five bytes with the terminator. The three letters in the last call fill
    // the four bytes exactly.
    EXPECT_EQ(VLIBCStrCaseLower("ABCD", out, 4), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BUFFER_TOO_SMALL);
    EXPECT_NE(VLIBCStrCaseLower("ABC", out, 4), nullptr);
}

// Mended: a null destination lowered the source in place, writing into memory passed as constant.
TEST(VLIBCStrCaseLower, NeverWritesTheConstantSource) {
    // Protection works on whole pages, so the source gets a page of its own. It is filled first
    // and then made read-only; from there on a write to it would crash the test instead of passing
    // unnoticed.
    const long page = sysconf(_SC_PAGESIZE);
    void *mem = mmap(nullptr, static_cast<size_t>(page), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    std::strcpy(static_cast<char *>(mem), "READ-ONLY");
    ASSERT_EQ(mprotect(mem, static_cast<size_t>(page), PROT_READ), 0);
    const char *source = static_cast<const char *>(mem);
    ClearError();
    EXPECT_EQ(VLIBCStrCaseLower(source, nullptr, 0), nullptr);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_STREQ(source, "READ-ONLY");
    char out[16];
    EXPECT_STREQ(VLIBCStrCaseLower(source, out, sizeof out), "read-only");
    munmap(mem, static_cast<size_t>(page));
}

TEST(VLIBCStrReplace, FirstOccurrence) {
    struct Case {
        const char *text;
        const char *find;
        const char *with;
        // size counts the terminator: "a1234c" has six characters, so 7 is enough and 6 is not. An
        // empty result still needs 1.
        int size;
        int result;
        const char *out;
    } cases[] = {
        {"a %s b %s", "%s", "XYZ", 32, 1, "a XYZ b %s"},
        {"abc", "abc", "", 1, 1, ""},
        {"abc", "zz", "", 32, 0, "abc"},
        {"abc", "b", "1234", 7, 1, "a1234c"},
        {"abc", "b", "1234", 6, -1, "abc"},
        {"abc", "zz", "1234567", 6, -1, "abc"}, // too small even though find is absent
    };
    for (const auto &c : cases) {
        // The filler shows that the output buffer is written only when a replacement was made.
        // With find absent, the source is not copied into it.
        char out[32] = "untouched";
        ClearError();
        // The cast only satisfies the parameter type. The text is a literal, so the function must
        // not write to it while an output buffer is given.
        EXPECT_EQ(VLIBCStrReplace(const_cast<char *>(c.text), c.find, c.with, out, c.size),
                  c.result)
            << c.text;
        if (c.result == 1) {
            EXPECT_STREQ(out, c.out);
        } else {
            EXPECT_STREQ(out, "untouched");
        }
        if (c.result < 0) {
            EXPECT_EQ(VLIBCErrGet(), ERR_BUFFER_TOO_SMALL);
        }
        char inPlace[32];
        std::strcpy(inPlace, c.text);
        // A null output buffer means replacing in place, with size as the limit for the source's
        // own buffer. Here out holds the expected text for each result, since a failed or needless
        // replacement leaves the text as it was.
        EXPECT_EQ(VLIBCStrReplace(inPlace, c.find, c.with, nullptr, c.size), c.result);
        EXPECT_STREQ(inPlace, c.out);
    }
    char s[8] = "abc";
    EXPECT_EQ(VLIBCStrReplace(s, nullptr, "x", nullptr, 8), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VLIBCUnicodeUTF8StrUpper, Utf8Upper) {
    // The sharp s becomes two letters, so the number of characters can change. The literals are
    // split before "e" because it is a hex digit and would be read as part of the escape.
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"stra\xc3\x9f"
         "e",
         "STRASSE"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89"},
        {"abc-123", "ABC-123"},
        {"", ""},
    };
    for (const auto &c : cases) {
        const int n = static_cast<int>(std::strlen(c.out));
        char out[32];
        EXPECT_EQ(VLIBCUnicodeUTF8StrUpper(c.in, out, sizeof out), n) << c.in;
        EXPECT_STREQ(out, c.out);
        // A null destination with size 0 only measures, and returns the length in bytes without
        // the terminator. Null with any other size is refused below.
        EXPECT_EQ(VLIBCUnicodeUTF8StrUpper(c.in, nullptr, 0), n) << c.in;
    }
    char out[8];
    ClearError();
    // The byte 0xFF cannot occur in UTF-8, so the conversion fails instead of substituting a
    // character.
    EXPECT_EQ(VLIBCUnicodeUTF8StrUpper("a\xff", out, sizeof out), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_ICU_FAILED);
    EXPECT_EQ(VLIBCUnicodeUTF8StrUpper("a", nullptr, 4), -1);
    EXPECT_EQ(VLIBCUnicodeUTF8StrUpper("a", out, -1), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

// Mended: a result that did not fit left the destination empty and returned its length with no
// error, so a caller took the empty string for the upper-cased text.
TEST(VLIBCUnicodeUTF8StrUpper, Utf8UpperThatDoesNotFitFails) {
    for (int size : {7, 6, 1}) { // "STRASSE" needs 8 bytes with its terminator
        char out[8];
        // The filler makes sure that the terminator found in out[0] was written by the call.
        std::memset(out, 'Q', sizeof out);
        ClearError();
        EXPECT_EQ(VLIBCUnicodeUTF8StrUpper("stra\xc3\x9f"
                                           "e",
                                           out, size),
                  -1)
            << size;
        EXPECT_EQ(VLIBCErrGet(), ERR_BUFFER_TOO_SMALL) << size;
        EXPECT_EQ(out[0], '\0');
    }
}

// Mended: an upper-cased result that exactly filled the buffer was returned unterminated.
TEST(VLIBCUnicodeUTF16StrUpper, Utf16UpperExactFitIsTerminated) {
    // U+0390 upper-cases to three code units (U+0399 U+0308 U+0301).
    const UChar source[] = {0x0390, 0};
    // The buffer must come from malloc, because the function takes its address and may replace it
    // with a larger block. The test frees whatever pointer it holds afterwards.
    auto *buffer = static_cast<UChar *>(std::malloc(8 * sizeof(UChar)));
    ASSERT_NE(buffer, nullptr);
    for (int i = 0; i < 8; ++i) {
        buffer[i] = 0xFFFF;
    }
    // The stated size is 3 although the block has 8 units, so the three units of text leave no
    // room for a terminator within it. buffer[3] was filled with 0xFFFF, so the 0 found there has
    // to come from the call.
    EXPECT_EQ(VLIBCUnicodeUTF16StrUpper(source, &buffer, 3), 3);
    EXPECT_EQ(buffer[0], 0x0399);
    EXPECT_EQ(buffer[2], 0x0301);
    EXPECT_EQ(buffer[3], 0);
    std::free(buffer);
}

TEST(VLIBCUnicodeUTF16StrUpper, Utf16UpperGrowsTheBuffer) {
    const UChar source[] = {'a', 0x00DF, 'b', 0};
    auto *buffer = static_cast<UChar *>(std::malloc(sizeof(UChar)));
    // "a", sharp s and "b" become the four units of "ASSB", which cannot fit in the single unit
    // offered. The result is the length, and buffer then points to enough room for the text and
    // its end.
    EXPECT_EQ(VLIBCUnicodeUTF16StrUpper(source, &buffer, 1), 4);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(buffer)), u"ASSB");
    EXPECT_EQ(VLIBCUnicodeUTF16StrUpper(source, &buffer, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    std::free(buffer);
}

TEST(VLIBCUnicodeUTF8StrCaseCmp, CaseCmp) {
    struct Case {
        const char *a;
        const char *b;
        // The sign gives the order, and -2 is kept for failures so that it cannot be taken for
        // "less". Case is ignored but accents count. "a" sorts before "B", although its byte value
        // is higher.
        int result;
    } cases[] = {
        {"stra\xc3\x9f"
         "e",
         "STRASSE", 0},
        {"Volume", "vOLUME", 0},
        {"\xc3\xa9", "e", 1},
        {"e", "\xc3\xa9", -1},
        {"a", "B", -1},
        {"b", "A", 1},
        {"", "", 0},
        {"a\xff", "a", -2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp(c.a, c.b), c.result) << c.a << " / " << c.b;
    }
    ClearError();
    EXPECT_EQ(VLIBCUnicodeUTF8StrCaseCmp(nullptr, "a"), -2);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_NE(VLIBCUnicodeOpenCollator(), nullptr);
    // The same collator comes back each time, so it is shared, and a caller that closed it would
    // take it away from the others.
    EXPECT_EQ(VLIBCUnicodeOpenCollator(), VLIBCUnicodeOpenCollator());
}
