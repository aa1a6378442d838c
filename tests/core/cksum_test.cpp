// The CRC of "cksum -o 3", the "checksum.vels" line parser, the sampled checksum and the
// directory check, on files in a scratch directory.
#include "support/files.h"
#include "support/run.h"

#include <vlibc/cksum.h>
#include <vlibc/error.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vels::test::ReadFile;
using vels::test::RunProgram;
using vels::test::TempDir;
using vels::test::WriteFile;

// The generator is seeded by the caller and mt19937's sequence is fixed by the C++ standard, so
// the same size and seed give the same bytes on every run. One draw makes one byte, so with one
// seed a shorter string is a prefix of a longer one.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto &c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

// Starts from 0, the value the library takes for "nothing summed yet", and passes the length, so
// zero bytes inside the string count as data.
uint32_t Crc(const std::string &s) {
    return VLIBCCksumCrc32(0, s.data(), s.size());
}

// Reference CRC, one bit at a time, to check the table-driven one on arbitrary data.
uint32_t BitwiseCrc(const std::string &s) {
    // Starting from all ones and inverting at the end makes empty input give ~0xFFFFFFFF = 0,
    // which is the first row of KnownValues. The start value also makes leading zero bytes count:
    // 32 of them give 0x190A55AD, not 0.
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : s) {
        c ^= b;
        // Each step shifts out the lowest bit and, if it was 1, folds in the bit-reversed CRC-32
        // polynomial. Eight steps use up one input byte.
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

// The expected values are literals, so this test does not depend on BitwiseCrc, which serves as
// the reference in the tests below.
TEST(VLIBCCksumCrc32, KnownValues) {
    struct Case {
        std::string data;
        uint32_t crc;
    } cases[] = {
        {"", 0},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(32, '\0'), 0x190A55ADu},
        {std::string(32, '\xFF'), 0xFF6CAB0Bu},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Crc(c.data), c.crc) << '"' << c.data << '"';
}

TEST(VLIBCCksumCrc32, AnySplitContinuesTheSameCrc) {
    const std::string data = RandomBytes(1000, 1);
    const uint32_t whole = BitwiseCrc(data);
    EXPECT_EQ(Crc(data), whole);
    // Cuts at 0 and 1000 make one of the two pieces empty, and an empty piece must leave the
    // running value as it is. The cuts around 8 and 16 leave pieces that are just short of, equal
    // to or just over a multiple of eight bytes.
    for (size_t cut : {0, 1, 3, 7, 8, 9, 15, 16, 17, 500, 999, 1000}) {
        uint32_t c = VLIBCCksumCrc32(0, data.data(), cut);
        // The first result goes in as the start value of the second call. Callers may therefore
        // chain finished CRCs directly, without undoing the final inversion themselves.
        c = VLIBCCksumCrc32(c, data.data() + cut, data.size() - cut);
        EXPECT_EQ(c, whole) << "cut at " << cut;
    }
    // Every unaligned start and odd length against the bitwise reference.
    for (size_t off = 0; off < 9; ++off)
        for (size_t len : {0, 1, 7, 8, 63, 64, 65}) {
            // The largest range is 8 + 65 = 73 bytes, far inside the 1000, so substr never
            // shortens it and both sides see the same bytes. The library gets the pointer into
            // data itself, because a copy would lose the odd start address.
            std::string part = data.substr(off, len);
            EXPECT_EQ(VLIBCCksumCrc32(0, data.data() + off, len), BitwiseCrc(part))
                << off << "+" << len;
        }
}

TEST(VLIBCCksumFile, MatchesTheStandinToolOnTheSameFile) {
    TempDir dir;
    struct Case {
        const char *name;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"nine", "123456789"},
        {"image", RandomBytes(300001, 2)}, // several read chunks and a ragged end
    };
    for (const auto &c : cases) {
        const std::string path = dir / c.name;
        WriteFile(path, c.content);
        // Neither start value is a correct answer for any row; the empty file must give 0 and 0.
        // An output that the call failed to write would show.
        uint32_t crc = 1;
        long long size = -1;
        ASSERT_EQ(VLIBCCksumFile(path.c_str(), &crc, &size), 0) << c.name;
        EXPECT_EQ(crc, BitwiseCrc(c.content)) << c.name;
        EXPECT_EQ(size, static_cast<long long>(c.content.size())) << c.name;

        auto r =
            RunProgram({std::string(VELS_SOURCE_DIR) + "/tests/standins/cksum", "-o", "3", path},
                       {{"VELS_STANDIN_LOG", "/dev/null"}});
        ASSERT_EQ(r.status, 0) << r.err;
        char line[512];
        // The tool's line is the decimal CRC, the size and the path as given, parted by single
        // blanks. For the "nine" file it begins "3421780262 9 ", which is 0xCBF43926 in decimal.
        snprintf(line, sizeof(line), "%u %lld %s\n", crc, size, path.c_str());
        EXPECT_EQ(r.out, line);
    }
}

TEST(VLIBCCksumFile, MissingFileAndDirectoryFail) {
    TempDir dir;
    uint32_t crc;
    long long size;
    EXPECT_EQ(VLIBCCksumFile((dir / "none").c_str(), &crc, &size), -1);
    // The error code belongs to the latest failure, so it is read before the next call can replace
    // it.
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(VLIBCCksumFile(dir.path().c_str(), &crc, &size), -1);
    EXPECT_EQ(VLIBCCksumFile(nullptr, &crc, &size), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VLIBCCksumParseLine, AcceptedForms) {
    VLIBC_CKSUM_ENTRY e;
    // The parser has three results: 1 for a filled entry, 0 for a blank line and -1 for a refused
    // one.
    ASSERT_EQ(VLIBCCksumParseLine("3421780262 9 zImage\n", &e), 1);
    EXPECT_EQ(e.crc, 3421780262u);
    EXPECT_EQ(e.size, 9);
    EXPECT_STREQ(e.name, "zImage");
    EXPECT_EQ(e.hasSample, 0);

    // Takes the fields past 32 bits: the CRC is the largest that fits, the size needs 64 bits, and
    // the sample sum 8589934590 is twice 4294967295, as two blocks with the largest CRC would
    // give. The line may also end in CR LF.
    ASSERT_EQ(VLIBCCksumParseLine("4294967295 123456789012 VelsUpgrade.tar 8589934590 64\r\n", &e),
              1);
    EXPECT_EQ(e.crc, 4294967295u);
    EXPECT_EQ(e.size, 123456789012LL);
    EXPECT_STREQ(e.name, "VelsUpgrade.tar");
    EXPECT_EQ(e.hasSample, 1);
    EXPECT_EQ(e.sampleSum, 8589934590L);
    EXPECT_EQ(e.sampleCount, 64);

    ASSERT_EQ(VLIBCCksumParseLine(" \t0\t0   rd.gz  ", &e), 1);
    EXPECT_STREQ(e.name, "rd.gz");

    // The longest name allowed still has to come back whole and terminated, so the entry needs
    // room for VLIBC_CKSUM_NAME_MAX + 1 characters.
    const std::string longest(VLIBC_CKSUM_NAME_MAX, 'n');
    ASSERT_EQ(VLIBCCksumParseLine(("1 2 " + longest).c_str(), &e), 1);
    EXPECT_EQ(std::strlen(e.name), static_cast<size_t>(VLIBC_CKSUM_NAME_MAX));

    for (const char *blank : {"", "\n", "  \t \r\n"})
        EXPECT_EQ(VLIBCCksumParseLine(blank, &e), 0) << '"' << blank << '"';
}

TEST(VLIBCCksumParseLine, RefusedForms) {
    const std::string tooLong(VLIBC_CKSUM_NAME_MAX + 1, 'n');
    // Kept in a named string because the table holds bare pointers; the text of a temporary would
    // be gone before the loop reads it.
    const std::string longLine = "1 2 " + tooLong;
    const char *cases[] = {
        "3421780262 9",                   // no name (cksum of standard input)
        "3421780262 zImage",              // no size
        "4294967296 9 zImage",            // CRC beyond 32 bits
        "-1 9 zImage",                    // signs are not digits
        "12 +9 zImage",                   //
        "12 9x zImage",                   //
        "12 99999999999999999999 zImage", // size beyond 64 bits
        "12 9 ../../etc/shadow",          // names stay inside the directory
        "12 9 sub/zImage",                //
        "12 9 ..",                        //
        "12 9 zImage 5",                  // one sample number only
        "12 9 zImage 5 x",                //
        "12 9 zImage 5 6 7",              // too many fields
        "12 9 my image",                  // names with blanks are not listed
        "12 9 64\n   ",                   // a line end inside the line
        "12 9 z\x1b[2Jimage",             // control characters
        longLine.c_str(),
    };
    for (const char *line : cases) {
        VLIBC_CKSUM_ENTRY e;
        EXPECT_EQ(VLIBCCksumParseLine(line, &e), -1) << line;
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_FORMAT) << line;
    }
}

// The three outputs are the CRC of the first 4096-byte block, the number of blocks sampled and the
// sum of the CRCs of the other sampled blocks. Up to 64 blocks, each one is sampled: 4097 bytes
// make two blocks, the second one byte long.
TEST(VLIBCCksumSample, SmallFilesAreSampledWhole) {
    TempDir dir;
    const std::string path = dir / "f";
    struct Case {
        size_t size;
        long count;
    } cases[] = {{0, 0}, {1, 1}, {4096, 1}, {4097, 2}, {size_t{64} * 4096, 64}};
    for (const auto &c : cases) {
        const std::string data = RandomBytes(c.size, 3);
        WriteFile(path, data);
        long first = -1, second = -1, third = -1;
        ASSERT_EQ(VLIBCCksumSample(path.c_str(), &first, &second, &third), 0) << c.size;
        EXPECT_EQ(second, c.count) << c.size;
        long expectFirst = c.size == 0 ? 0 : Crc(data.substr(0, 4096));
        long expectRest = 0;
        // substr stops at the end of the data, so a short last block is summed over its real
        // length, without padding.
        for (size_t off = 4096; off < c.size; off += 4096)
            expectRest += Crc(data.substr(off, 4096));
        EXPECT_EQ(first, expectFirst) << c.size;
        EXPECT_EQ(third, expectRest) << c.size;
    }
}

TEST(VLIBCCksumSample, LargeFilesSampleSpreadBlocksIncludingTheLast) {
    TempDir dir;
    const std::string path = dir / "big";
    // 200 blocks and a ragged tail: 201 blocks, 64 sampled at i * 200 / 63.
    std::string data = RandomBytes(200 * 4096 + 100, 4);
    WriteFile(path, data);
    long first, second, third;
    ASSERT_EQ(VLIBCCksumSample(path.c_str(), &first, &second, &third), 0);
    EXPECT_EQ(second, VLIBC_CKSUM_SAMPLE_MAX);
    long rest = 0;
    // Block 0 is reported separately, so the sum starts at i = 1. Integer division gives blocks 3,
    // 6, 9 and so on up to 63 * 200 / 63 = 200, the partial block of 100 bytes.
    for (long i = 1; i < 64; ++i)
        rest += Crc(data.substr(static_cast<size_t>(i * 200 / 63) * 4096, 4096));
    EXPECT_EQ(first, static_cast<long>(Crc(data.substr(0, 4096))));
    EXPECT_EQ(third, rest);

    // A change in the last (partial) block shows; one in an unsampled block does not.
    data[data.size() - 1] ^= 1;
    WriteFile(path, data);
    long f2, s2, t2;
    ASSERT_EQ(VLIBCCksumSample(path.c_str(), &f2, &s2, &t2), 0);
    EXPECT_NE(f2 + t2, first + third);
    // Flipping the same bit again restores the tail, so the next sample differs from the first
    // file only in block 1.
    data[data.size() - 1] ^= 1;
    data[1 * 4096 + 10] ^= 1; // block 1 lies between samples 0 and 3
    WriteFile(path, data);
    ASSERT_EQ(VLIBCCksumSample(path.c_str(), &f2, &s2, &t2), 0);
    EXPECT_EQ(f2 + t2, first + third);
}

// A directory with files and its list as the tool would write it.
struct ListedDir {
    TempDir dir;
    // Writes the file and adds its line to the list in memory only; WriteList must follow the last
    // Add. The CRC comes from BitwiseCrc, so the list does not rest on the code under test.
    void Add(const std::string &name, const std::string &content) {
        WriteFile(dir / name, content);
        char line[512];
        snprintf(line, sizeof(line), "%u %zu %s\n", BitwiseCrc(content), content.size(),
                 name.c_str());
        list += line;
    }
    void WriteList() { WriteFile(dir / "checksum.vels", list); }
    // Public so that tests can append odd lines or write a spoiled copy.
    std::string list;
};

TEST(VLIBCCksumCheckDir, IntactDirectoryPassesUnlistedFilesIgnored) {
    ListedDir d;
    d.Add("zImage", RandomBytes(70000, 5));
    d.Add("rd.gz", RandomBytes(1234, 6));
    d.Add("grub_cksum.vels", "boot loader checksum\n");
    d.list += "\n";
    d.WriteList();
    WriteFile(d.dir / "vault.bin", "not listed");
    EXPECT_EQ(VLIBCCksumCheckDir(d.dir.path().c_str()), 0);
}

TEST(VLIBCCksumCheckDir, EachDamageFails) {
    struct Case {
        const char *what;
        // A plain function pointer, so the lambdas capture nothing and reach the directory through
        // their argument.
        void (*damage)(ListedDir &);
    } cases[] = {
        {"one bit flipped",
         [](ListedDir &d) {
             std::string s = ReadFile(d.dir / "zImage");
             // The size stays the same, so only the CRC can reveal this change.
             s[100] ^= 0x10;
             WriteFile(d.dir / "zImage", s);
         }},
        {"truncated", [](ListedDir &d) { truncate((d.dir / "rd.gz").c_str(), 100); }},
        {"listed file missing", [](ListedDir &d) { unlink((d.dir / "rd.gz").c_str()); }},
        {"listed name is a directory",
         [](ListedDir &d) {
             unlink((d.dir / "rd.gz").c_str());
             mkdir((d.dir / "rd.gz").c_str(), 0755);
         }},
        {"list missing", [](ListedDir &d) { unlink((d.dir / "checksum.vels").c_str()); }},
        {"list empty", [](ListedDir &d) { WriteFile(d.dir / "checksum.vels", "\n\n"); }},
        {"malformed line",
         [](ListedDir &d) { WriteFile(d.dir / "checksum.vels", d.list + "garbage\n"); }},
        {"NUL inside a line",
         [](ListedDir &d) {
             // The length 8 is needed: without it the string would end at the NUL and the line
             // would be a well-formed "1 2 x".
             WriteFile(d.dir / "checksum.vels", d.list + std::string("1 2 x\0y\n", 8));
         }},
    };
    for (const auto &c : cases) {
        ListedDir d;
        d.Add("zImage", RandomBytes(9000, 7));
        d.Add("rd.gz", RandomBytes(500, 8));
        d.WriteList();
        // The directory must pass before it is damaged, otherwise the -1 below would prove nothing
        // about the damage. Each case builds its own directory, so no damage carries over.
        ASSERT_EQ(VLIBCCksumCheckDir(d.dir.path().c_str()), 0) << c.what;
        c.damage(d);
        EXPECT_EQ(VLIBCCksumCheckDir(d.dir.path().c_str()), -1) << c.what;
    }
}

TEST(VLIBCCksumCheckDir, SampledLineIsCheckedToo) {
    ListedDir d;
    // 100 blocks are more than the 64 that get sampled, so the sum covers only part of the file.
    const std::string data = RandomBytes(size_t{100} * 4096, 9);
    WriteFile(d.dir / "VelsUpgrade.tar", data);
    long first, second, third;
    ASSERT_EQ(VLIBCCksumSample((d.dir / "VelsUpgrade.tar").c_str(), &first, &second, &third), 0);
    char line[256];
    // The two sample fields are the sum over all sampled blocks, the first included, and then
    // their number.
    snprintf(line, sizeof(line), "%u %zu VelsUpgrade.tar %ld %ld\n", BitwiseCrc(data), data.size(),
             first + third, second);
    WriteFile(d.dir / "checksum.vels", line);
    EXPECT_EQ(VLIBCCksumCheckDir(d.dir.path().c_str()), 0);
    // CRC and size are still right and only the sum is one too high, so the failure can come only
    // from the sample.
    snprintf(line, sizeof(line), "%u %zu VelsUpgrade.tar %ld %ld\n", BitwiseCrc(data), data.size(),
             first + third + 1, second);
    WriteFile(d.dir / "checksum.vels", line);
    EXPECT_EQ(VLIBCCksumCheckDir(d.dir.path().c_str()), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_FORMAT);
}

} // namespace
