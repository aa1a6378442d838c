// The pure parts of the flash partition update: block counts, names, the reserved partitions,
// the FIS lookup and the adjustment of partition sizes.
#include "flash/updt_flash_internal.h"

#include <updt/flash.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace fl = updt::flash;

namespace {

constexpr uint32_t kBlock = 16384;

TEST(BlocksFor, RoundsUp) {
    struct Case {
        uint64_t datalen;
        uint64_t blocks;
    };
    const std::vector<Case> cases = {
        {0, 0},
        {1, 1},
        {kBlock - 1, 1},
        {kBlock, 1},
        {kBlock + 1, 2},
        {UINT64_C(3) * kBlock, 3},
        {UINT64_C(3) * kBlock + 1, 4},
        {UINT64_C(1) << 40, (UINT64_C(1) << 40) / kBlock},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fl::BlocksFor(c.datalen, kBlock), c.blocks) << c.datalen;
    EXPECT_EQ(fl::BlocksFor(100, 0), 0u);
}

TEST(Balance, SpareBlocksLimitedToTheRecord) {
    EXPECT_EQ(fl::Balance(4 * kBlock, 1, kBlock), 3);
    EXPECT_EQ(fl::Balance(4 * kBlock + 100, 4, kBlock), 0);
    EXPECT_EQ(fl::Balance(kBlock, 3, kBlock), -2);
    EXPECT_EQ(fl::Balance(kBlock, UINT64_MAX, kBlock), INT32_MIN);
}

TEST(NameUsable, OnePathComponentEndedInItsField) {
    struct Case {
        std::string name;
        size_t max;
        bool usable;
    };
    const std::vector<Case> cases = {
        {"RedBoot", 16, true},
        {"FIS directory", 16, true},
        {"..", 16, true},
        {"", 16, false},
        {"a/b", 16, false},
        {"/", 16, false},
        {"../../etc", 16, false},
        {"fifteen-chars-x", 16, true},
        {"sixteen-chars-xy", 16, false},
        {"kernel", 6, false},
    };
    for (const Case &c : cases) {
        char field[32] = {};
        c.name.copy(field, sizeof field - 1);
        EXPECT_EQ(fl::NameUsable(field, c.max), c.usable) << c.name;
    }
    EXPECT_FALSE(fl::NameUsable(nullptr, 16));
}

TEST(UPDTFlashNameReserved, ThreeNamesAnyCase) {
    for (const char *n :
         {"vendor", "VENDOR", "RedBoot Config", "redboot config", "FIS directory", "fis DIRECTORY"})
        EXPECT_EQ(UPDTFlashNameReserved(n), 1) << n;
    for (const char *n : {"RedBoot", "vendors", "FIS", "", "kernel"})
        EXPECT_EQ(UPDTFlashNameReserved(n), 0) << n;
    EXPECT_EQ(UPDTFlashNameReserved(nullptr), 0);
}

TEST(UPDTFisIndexByName, AnyCaseWithinTheField) {
    UPDT_FIS_ENTRY e[3] = {};
    strcpy(e[0].name, "RedBoot");
    strcpy(e[1].name, "Kernel");
    memset(e[2].name, 'x', sizeof(e[2].name)); // not ended in its field
    EXPECT_EQ(UPDTFisIndexByName("redboot", e, 3), 0);
    EXPECT_EQ(UPDTFisIndexByName("KERNEL", e, 3), 1);
    EXPECT_EQ(UPDTFisIndexByName("Kern", e, 3), -1);
    EXPECT_EQ(UPDTFisIndexByName(std::string(16, 'x').c_str(), e, 3), -1);
    EXPECT_EQ(UPDTFisIndexByName(std::string(20, 'x').c_str(), e, 3), -1);
    EXPECT_EQ(UPDTFisIndexByName("RedBoot", e, 0), -1);
    EXPECT_EQ(UPDTFisIndexByName(nullptr, e, 3), -1);
}

struct Rec {
    const char *name;
    uint32_t startBlocks;
    uint32_t sizeBlocks;
    int32_t balance;
    uint32_t fneedupdate;
};

std::vector<UPDT_MTD_PATCH> Table(const std::vector<Rec> &recs) {
    std::vector<UPDT_MTD_PATCH> t(UPDT_MTD_PATCH_MAX);
    for (size_t i = 0; i < recs.size(); ++i) {
        snprintf(t[i].partition, sizeof(t[i].partition), "%s", recs[i].name);
        t[i].start = recs[i].startBlocks * kBlock;
        t[i].size = recs[i].sizeBlocks * kBlock;
        t[i].balance = recs[i].balance;
        t[i].fneedupdate = recs[i].fneedupdate;
    }
    return t;
}

class AdjustPartitionSize : public ::testing::Test {
  protected:
    void SetUp() override { gEraseBlockSize = kBlock; }
};

TEST_F(AdjustPartitionSize, TakesOneBlockAtATimeFromTheMostSpare) {
    auto t = Table({{"RedBoot", 0, 4, 0, 0},
                    {"kernel", 4, 10, -2, 1},
                    {"rd", 14, 6, 3, 1},
                    {"user", 20, 8, 5, 0}});
    ASSERT_EQ(ErrUPDTAdjustPartitionSize(t.data(), 4), 0);
    struct Want {
        int32_t delta, balance;
        uint32_t startBlocks, sizeBlocks, fneedupdate;
    };
    const std::vector<Want> want = {
        {0, 0, 0, 4, 0}, {2, 0, 4, 12, 1}, {0, 3, 16, 6, 1}, {-2, 3, 22, 6, 1}};
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i].delta, want[i].delta);
        EXPECT_EQ(t[i].balance, want[i].balance);
        EXPECT_EQ(t[i].start, want[i].startBlocks * kBlock);
        EXPECT_EQ(t[i].size, want[i].sizeBlocks * kBlock);
        EXPECT_EQ(t[i].fneedupdate, want[i].fneedupdate);
    }
    // The layout before the adjustment is still known: the rollback re-partitions to it.
    UPDT_MSYS_PARTITION before[UPDT_MTD_PATCH_MAX];
    fl::BuildPartitions(t.data(), 4, true, before);
    const uint32_t starts[] = {0, 4, 14, 20}, sizes[] = {4, 10, 6, 8};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(before[i].offset, starts[i] * kBlock) << i;
        EXPECT_EQ(before[i].size, sizes[i] * kBlock) << i;
    }
    EXPECT_STREQ(before[1].name, "kernel");
    EXPECT_EQ(before[4].name[0], '\0');
    UPDT_MSYS_PARTITION after[UPDT_MTD_PATCH_MAX];
    fl::BuildPartitions(t.data(), 4, false, after);
    EXPECT_EQ(after[3].offset, 22 * kBlock);
    EXPECT_EQ(after[3].size, 6 * kBlock);
}

TEST_F(AdjustPartitionSize, NoSpareBlockAnywhereFails) {
    auto t = Table({{"kernel", 0, 4, -1, 1}, {"rd", 4, 4, 0, 1}});
    EXPECT_EQ(ErrUPDTAdjustPartitionSize(t.data(), 2), -1);
}

// Reserved partitions and the msys loader never give blocks, and the record that lacks them
// never gives to itself, whichever comes first in the table.
TEST_F(AdjustPartitionSize, DonorIsNeverReservedNorTheLoaderNorItself) {
    struct Case {
        const char *what;
        std::vector<Rec> recs;
        int result;
    };
    const std::vector<Case> cases = {
        {"reserved first",
         {{"vendor", 0, 20, 15, 0}, {"kernel", 20, 2, -1, 1}, {"rd", 22, 2, 0, 1}},
         -1},
        {"loader first",
         {{"RedBoot.msys", 0, 20, 15, 1}, {"kernel", 20, 2, -1, 1}, {"rd", 22, 2, 0, 1}},
         -1},
        {"config first", {{"RedBoot Config", 0, 20, 9, 0}, {"kernel", 20, 2, -1, 1}}, -1},
        {"itself first", {{"kernel", 0, 2, -1, 1}, {"rd", 2, 2, -2, 1}}, -1},
        {"reserved lacking", {{"FIS directory", 0, 1, -1, 0}, {"rd", 1, 9, 5, 1}}, -1},
        {"one eligible donor",
         {{"vendor", 0, 20, 15, 0}, {"kernel", 20, 2, -1, 1}, {"rd", 22, 2, 1, 1}},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto t = Table(c.recs);
        auto before = t;
        EXPECT_EQ(ErrUPDTAdjustPartitionSize(t.data(), static_cast<int>(c.recs.size())), c.result);
        EXPECT_EQ(t[0].balance, before[0].balance);
        EXPECT_EQ(t[0].delta, 0);
    }
}

TEST_F(AdjustPartitionSize, ReservedPartitionsAreNotShifted) {
    auto t = Table({{"kernel", 0, 2, -1, 1}, {"FIS directory", 2, 1, 0, 0}, {"rd", 3, 4, 2, 0}});
    ASSERT_EQ(ErrUPDTAdjustPartitionSize(t.data(), 3), 0);
    EXPECT_EQ(t[0].size, 3 * kBlock);
    EXPECT_EQ(t[1].start, 2 * kBlock);
    EXPECT_EQ(t[1].fneedupdate, 0u);
    EXPECT_EQ(t[2].start, 4 * kBlock);
    EXPECT_EQ(t[2].size, 3 * kBlock);
    EXPECT_EQ(t[2].fneedupdate, 1u);
}

TEST_F(AdjustPartitionSize, WalkEndsAtTheFirstRecordWithoutAName) {
    auto t = Table({{"kernel", 0, 2, -1, 1}, {"", 2, 1, 0, 0}, {"rd", 3, 4, 2, 0}});
    ASSERT_EQ(ErrUPDTAdjustPartitionSize(t.data(), 3), 0);
    EXPECT_EQ(t[0].size, 3 * kBlock);
    EXPECT_EQ(t[2].start, 3 * kBlock); // its blocks went, but the walk never reached it
    EXPECT_EQ(t[2].delta, -1);
}

// Whatever count the caller gives, only the table's 8 records are read (ASan watches the
// vector's end).
TEST_F(AdjustPartitionSize, WalksAreBoundedToTheTable) {
    std::vector<Rec> recs;
    for (int i = 0; i < UPDT_MTD_PATCH_MAX; ++i)
        recs.push_back({"p", static_cast<uint32_t>(2 * i), 2, i == 0 ? -1 : 1, 1});
    auto t = Table(recs);
    EXPECT_EQ(ErrUPDTAdjustPartitionSize(t.data(), 1000), 0);
    EXPECT_EQ(t[0].delta, 1);
    EXPECT_EQ(ErrUPDTAdjustPartitionSize(t.data(), 0), -1);
    EXPECT_EQ(ErrUPDTAdjustPartitionSize(nullptr, 3), -1);
    UPDT_MSYS_PARTITION parts[UPDT_MTD_PATCH_MAX];
    fl::BuildPartitions(t.data(), 1000, true, parts);
    EXPECT_EQ(parts[7].offset, 14 * kBlock);
}

} // namespace
