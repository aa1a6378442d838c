// Comparison of dotted version texts.
#include <updt/version.h>

#include <gtest/gtest.h>

namespace {

TEST(CompareVersionText, OrdersBothWays) {
    struct Case {
        const char *a, *b;
        int result;
    } cases[] = {
        {"6.2.1", "6.2.1", 0},
        {"6.2.1", "6.2.0", 1},
        {"6.2", "6.10", -1},
        {"7.0.rc", "7.0.beta", 1},
        {"7.0.alpha", "7.0.beta", -1},
        {"7.0.rc", "7.0.1", -1},
        {"1.0", "1", 1},
        {"1", "1.0", -1},
        {"1.", "1", 0},
        {"", "1", -1},
        {"1", "", 1},
        {"", "", 0},
        {"x", "0", 0},
        {"RC", "0", 0},
        // Only the first 31 characters count.
        {"1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.19", "1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.18", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(UPDTCompareVersionText(c.a, c.b), c.result) << c.a << " vs " << c.b;
        EXPECT_EQ(UPDTCompareVersionText(c.b, c.a), -c.result) << c.b << " vs " << c.a;
    }
    EXPECT_EQ(UPDTCompareVersionText(nullptr, "1"), 0);
}

} // namespace
