// The unit's hardware version read from a fabricated /proc/sys/kernel file under a temporary
// root.
#include "support/files.h"

#include <velshw/system.h>
#include <vlibc/error.h>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "system/velshw_system_internal.h"

namespace vt = vels::test;

namespace {

TEST(HwVersionGet, CutsAtTheFirstJ) {
    vt::TempDir dir("vels-hw-version");
    const std::string file = dir.path() + "/proc/sys/kernel/vels_hw_version";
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
        vt::WriteFile(file, c.text);
        char buffer[32] = "unset";
        ASSERT_EQ(velshw::system::HwVersionGet(buffer, c.length, dir.path().c_str()), 0);
        EXPECT_STREQ(buffer, c.expected);
    }
    char buffer[32];
    EXPECT_EQ(VELSHwVersionGet(nullptr, 32), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    ASSERT_EQ(unlink(file.c_str()), 0);
    EXPECT_EQ(velshw::system::HwVersionGet(buffer, sizeof(buffer), dir.path().c_str()), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

} // namespace
