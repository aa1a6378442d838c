// The unit's hardware version from a fabricated kernel file, inside the sandbox.
#include "support/kernel.h"
#include "support/sandbox.h"

#include <velshw/system.h>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace vt = vels::test;

namespace {

TEST(HwVersionGet, CutsAtTheFirstJ) {
    VELS_REQUIRE_SANDBOX();
    struct Case {
        const char *text;
        int length;
        const char *expected;
    };
    const std::vector<Case> cases = {
        {"QN481+-j\n", 32, "QN481+"},
        {"QN793+\n", 32, "QN793+"},
        {"AB-jC-jD", 32, "AB"},
        {"QN481+-j", 4, "QN4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        vt::WriteKernelFile("vels_hw_version", c.text);
        char buffer[32] = "unset";
        ASSERT_EQ(VELSHwVersionGet(buffer, c.length), 0);
        EXPECT_STREQ(buffer, c.expected);
    }
    char buffer[32];
    EXPECT_EQ(VELSHwVersionGet(nullptr, 32), -1);
    ASSERT_EQ(unlink("/proc/sys/kernel/vels_hw_version"), 0);
    EXPECT_EQ(VELSHwVersionGet(buffer, sizeof(buffer)), -1);
}

} // namespace
