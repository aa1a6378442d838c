// The parsers of the disk-status debug values and of the SCT support probe's output.
#include <velshw/disk_status.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk/velshw_disk_status_internal.h"

namespace {

// Semicolons separate the items, and empty ones add no node, so the fourth case gives two.
// Malformed text still returns 0: without a hash it yields one node of empty fields, and a first
// field of 40 characters, cut to 31, leaves the three after it empty.
TEST(DebugSmartInfoParse, Items) {
    struct Case {
        std::string value;
        std::vector<std::vector<std::string>> items;
    } cases[] = {
        {";;", {}},
        {"", {}},
        {"#5, Reallocated_Sector_Ct, 100, 10", {{"5", "Reallocated_Sector_Ct", "100", "10"}}},
        {";#1, a, b, c;;#2, d, e, f;", {{"1", "a", "b", "c"}, {"2", "d", "e", "f"}}},
        // Each field is bounded to 31 characters.
        {"#" + std::string(40, 'x') + ", b, c, d", {{std::string(31, 'x'), "", "", ""}}},
        {"no hash", {{"", "", "", ""}}},
    };
    for (const auto &c : cases) {
        // A non-null start value makes the empty cases prove that the parser sets head to null
        // itself; left alone, the loop below would follow address 1.
        DISK_DEBUG_SMART_INFO *head = reinterpret_cast<DISK_DEBUG_SMART_INFO *>(1);
        ASSERT_EQ(velshw::DebugSmartInfoParse(c.value.c_str(), &head), 0) << c.value;
        velshw::DiskDebugSmartInfoPtr owner(head);
        std::vector<std::vector<std::string>> got;
        for (auto *n = head; n != nullptr; n = n->pNext)
            got.push_back({n->szField[0], n->szField[1], n->szField[2], n->szField[3]});
        EXPECT_EQ(got, c.items) << c.value;
    }
}

// The whole text must be a number that fits an int, though whitespace around it is allowed:
// 2147483647 passes, one more is refused.
TEST(DebugIntParse, Values) {
    struct Case {
        const char *value;
        bool ok;
        int out;
    } cases[] = {
        {"45", true, 45},
        {" 45\n", true, 45},
        {"-3", true, -3},
        {"", false, 0},
        {"abc", false, 0},
        {"45abc", false, 0},
        {"99999999999999999999", false, 0},
        {"2147483648", false, 0},
        {"2147483647", true, 2147483647},
    };
    for (const auto &c : cases) {
        // Refused values expect 0 here too, so a partial result such as 45 from "45abc" would
        // fail.
        int out = 0;
        EXPECT_EQ(velshw::DebugIntParse(c.value, &out), c.ok) << c.value;
        EXPECT_EQ(out, c.out) << c.value;
    }
}

// Row offsets are hexadecimal word numbers: row c8 starts at word 200, so word 206 is its seventh,
// 003d, whose lowest bit gives the answer 1.
TEST(SctProbeParser, WordTwoHundredSix) {
    // The probe tool's dump as it prints it: the word offset, 8 words, their characters.
    std::vector<std::string> lines = {
        "Response for IDENTIFY DEVICE ATA command:\n",
        " 00     0040 0020 0000 0010 7e00 0200 003f 0000     .@ .  .. .. ~. .. .? .. \n",
        " c0     0000 0000 0000 0000 0000 0000 0000 0000     .. .. .. .. .. .. .. .. \n",
        " c8     0000 0000 0000 0000 0000 0000 003d 0000     .. .. .. .. .. .. .= .. \n",
        " d0     0000 0000 0000 0000 0000 0000 0000 0000     .. .. .. .. .. .. .. .. \n",
    };
    velshw::SctProbeParser p;
    bool done = false;
    // Stopping at the first true keeps a later row's return from overwriting done.
    for (const auto &l : lines)
        if ((done = p.Feed(l.c_str())))
            break;
    EXPECT_TRUE(done);
    EXPECT_EQ(p.Answer(), 1);

    velshw::SctProbeParser off;
    // Here 003d stands in the first column and 003c in the seventh, so taking the first word would
    // answer 1.
    for (const char *l :
         {"Response for IDENTIFY DEVICE ATA\n", "c8     003d 0000 0000 0000 4000 0000 003c 0000\n"})
        off.Feed(l);
    EXPECT_EQ(off.Answer(), 0);

    // Offsets before the header do not count.
    velshw::SctProbeParser early;
    EXPECT_FALSE(early.Feed("c8     0000 0000 0000 0000 4000 0000 003d 0000\n"));
    EXPECT_EQ(early.Answer(), 0);
}

} // namespace
