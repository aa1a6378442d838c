// The reader of the kernel's write log on small logs made by hand in its format.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/log_writes.h"

#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

using vels::test::LogWrites;
using vels::test::ParseLogWrites;
using vels::test::ReplayLogWrites;

// As large as a sector, so in the tests that use it a sector number is also a block index in the
// image.
constexpr uint32_t kBlock = 512;

// Gives the low `bytes` bytes of `v`, least significant first, whatever the host's byte order:
// Le(0x1234, 4) is 34 12 00 00. Higher bytes are dropped.
std::string Le(uint64_t v, size_t bytes) {
    std::string s;
    for (size_t i = 0; i < bytes; ++i, v >>= 8)
        s += static_cast<char>(v & 0xff);
    return s;
}

// A log in the target's format, built entry by entry.
class LogBuilder {
  public:
    // The defaults make a header the reader accepts, so a test can spoil one field and leave the
    // others valid.
    explicit LogBuilder(uint32_t block = kBlock, uint64_t magic = vels::test::kLogWritesMagic,
                        uint64_t version = 1)
        : block_(block), magic_(magic), version_(version) {}
    LogBuilder &Write(uint64_t sector, const std::string &data, uint64_t flags = 0) {
        std::string padded = data;
        // Rounds up to whole blocks: with 512-byte blocks, 1 byte becomes 512, 512 stays 512 and
        // empty data stays empty.
        padded.resize((data.size() + block_ - 1) / block_ * block_, '\0');
        // The length is counted in the log's own blocks: 4096 bytes are 8 in a log of 512-byte
        // blocks but 1 in a log of 4096-byte blocks.
        body_ += Entry(sector, padded.size() / block_, flags, 0, "") + padded;
        return Count();
    }
    LogBuilder &Flush() {
        body_ += Entry(0, 0, vels::test::kLogFlush, 0, "");
        return Count();
    }
    LogBuilder &Discard(uint64_t sector, uint64_t count) {
        // The count is not zero, yet no data follows: the next entry starts in the very next
        // block.
        body_ += Entry(sector, count, vels::test::kLogDiscard, 0, "");
        return Count();
    }
    // The text shares the entry's block with the 32 bytes of fields before it. Entry() cuts what
    // does not fit, while the length field keeps the full size.
    LogBuilder &Mark(const std::string &text) {
        body_ += Entry(0, 0, vels::test::kLogMark, text.size(), text);
        return Count();
    }
    std::string Log() const {
        // Built on each call, as the count is known only once the entries are added. The header
        // fills one block, so the first entry starts at offset block_.
        std::string super = Le(magic_, 8) + Le(version_, 8) + Le(count_, 8) + Le(block_, 4);
        super.resize(block_, '\0');
        return super + body_;
    }

  private:
    std::string Entry(uint64_t sector, uint64_t nr, uint64_t flags, uint64_t len,
                      const std::string &text) const {
        std::string e = Le(sector, 8) + Le(nr, 8) + Le(flags, 8) + Le(len, 8) + text;
        e.resize(block_, '\0');
        return e;
    }
    // Each method that appends an entry must end here, else the header's count disagrees with the
    // body.
    LogBuilder &Count() {
        ++count_;
        return *this;
    }
    uint32_t block_;
    uint64_t magic_, version_, count_ = 0;
    std::string body_;
};

TEST(ParseLogWrites, ReadsEveryKindOfEntry) {
    std::string two(size_t{2} * kBlock, 'b');
    LogBuilder b;
    b.Write(4, std::string(kBlock, 'a'))
        .Mark("progress R")
        .Write(1, two, vels::test::kLogFua)
        .Flush()
        .Discard(6, 3)
        .Write(9, "c");
    LogWrites log = ParseLogWrites(b.Log());
    ASSERT_EQ(log.block_size, kBlock);
    ASSERT_EQ(log.entries.size(), 6u);
    EXPECT_EQ(log.entries[0].sector, 4u);
    EXPECT_EQ(log.entries[0].nr_sectors, 1u);
    // Block 0 is the header and block 1 this entry, so its data starts at block 2.
    EXPECT_EQ(log.entries[0].data_offset, 2u * kBlock);
    EXPECT_TRUE(log.entries[1].IsMark());
    EXPECT_EQ(log.entries[1].mark, "progress R");
    EXPECT_FALSE(log.entries[1].Writes());
    // The mark took block 3 and this entry block 4. Its two data blocks are 5 and 6, the flush is
    // 7, the discard 8 and the last entry 9, hence data at 10 below.
    EXPECT_EQ(log.entries[2].data_offset, 5u * kBlock);
    EXPECT_TRUE(log.entries[2].IsDurablePoint());
    EXPECT_TRUE(log.entries[3].IsDurablePoint());
    EXPECT_FALSE(log.entries[3].Writes());
    EXPECT_EQ(log.entries[4].nr_sectors, 3u);
    // A discard changes the device, so it counts as a write though the log holds no data for it.
    EXPECT_TRUE(log.entries[4].Writes());
    EXPECT_EQ(log.entries[5].data_offset, 10u * kBlock);
    EXPECT_EQ(log.MarkIndex("progress R"), 1u);
    EXPECT_THROW(log.MarkIndex("none"), std::runtime_error);
}

TEST(ParseLogWrites, ReadsBlocksLargerThanASector) {
    LogBuilder b(4096);
    b.Write(2, std::string(4096, 'x')).Mark("m");
    LogWrites log = ParseLogWrites(b.Log());
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].data_offset, 2u * 4096);
    EXPECT_EQ(log.entries[1].mark, "m");
}

TEST(ParseLogWrites, RefusesWhatIsNoLog) {
    const std::string good = LogBuilder().Write(0, std::string(kBlock, 'a')).Log();
    struct Case {
        const char *name;
        std::string log;
    } cases[] = {
        {"empty", ""},
        {"bad magic", LogBuilder(kBlock, 0x1234).Log()},
        {"version 2", LogBuilder(kBlock, vels::test::kLogWritesMagic, 2).Log()},
        {"block size 100", LogBuilder(100).Log()},
        {"data cut short", good.substr(0, good.size() - 1)},
        {"entry missing", good.substr(0, kBlock)},
        {"mark longer than its block",
         [] {
             std::string log = LogBuilder().Mark("x").Log();
             // Offset 24 in the entry, after three 8-byte fields, is the text length. It now
             // claims 512 bytes where only 480 are left in the block.
             log.replace(kBlock + 24, 8, Le(kBlock, 8));
             return log;
         }()},
    };
    for (const Case &c : cases)
        EXPECT_THROW(ParseLogWrites(c.log), std::runtime_error) << c.name;
}

TEST(ReplayLogWrites, AppliesTheChosenEntriesInOrder) {
    LogBuilder b;
    b.Write(1, std::string(kBlock, 'a'))
        .Flush()
        .Write(1, std::string(kBlock, 'b'))
        .Mark("between")
        .Discard(0, 1)
        .Write(3, "tail");
    // Kept beside the parsed log, whose entries hold only offsets of their data: the replay takes
    // both.
    const std::string raw = b.Log();
    LogWrites log = ParseLogWrites(raw);
    struct Case {
        // Exclusive end of the replayed range: 3 applies entries 0, 1 and 2, so block 1 ends as
        // 'b'. The flush and the mark change nothing, hence equal images for 1 and 2, and for 3
        // and 4.
        size_t to;
        std::string want; // the first byte of each of the four blocks, '0' for a zero
    } cases[] = {
        {0, "ssss"}, {1, "sass"}, {2, "sass"}, {3, "sbss"}, {4, "sbss"}, {5, "0bss"}, {6, "0bst"},
    };
    for (const Case &c : cases) {
        // A new image for each case, so that nothing replayed earlier shows in the result.
        vels::test::TempDir dir;
        const std::string path = dir.path() + "/image";
        vels::test::WriteFile(path, std::string(size_t{4} * kBlock, 's'));
        int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ReplayLogWrites(log, raw, fd, 0, c.to);
        close(fd);
        std::string image = vels::test::ReadFile(path), got;
        for (size_t blk = 0; blk < 4; ++blk) {
            char ch = image[blk * kBlock];
            got += ch == '\0' ? '0' : ch;
        }
        EXPECT_EQ(got, c.want) << "entries [0, " << c.to << ")";
    }
}

} // namespace
