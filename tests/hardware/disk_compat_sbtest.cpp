// The compatibility database's reading of the running build from "/etc.defaults/VERSION".
#include "support/files.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <velshw/disk_compat.h>

#include <gtest/gtest.h>

#include <string>

namespace vt = vels::test;

namespace {

TEST(VELSDiskCompatibilityVersionGet, Values) {
    VELS_REQUIRE_SANDBOX();
    struct Case {
        const char *base, *nano;
        int result, build, nanoValue;
        const char *message;
    } cases[] = {
        {"42218", "3", 0, 42218, 3, nullptr},
        {"69057", "0", 0, 69057, 0, nullptr},
        // A value that is not a number is stored as 0 and fails the call (build 0 would take
        // the verdict of the oldest builds).
        {"abc", "3", -1, 0, 3, "Fail to get build number from /etc.defaults/VERSION"},
        {"42218", "x", -1, 42218, 0, "Fail to get nano from /etc.defaults/VERSION"},
        {"42218.5", "1", -1, 0, 1, "Fail to get build number from /etc.defaults/VERSION"},
        {nullptr, "3", -1, -9, -9, "Failed to get VXO base number"},
        {"42218", nullptr, -1, -9, -9, "Failed to get VXO nano number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.base ? c.base : "(none)") + "." + (c.nano ? c.nano : "(none)"));
        std::vector<std::pair<std::string, std::string>> lines = {{"buildnumber", "42218"}};
        if (c.base != nullptr)
            lines.push_back({"base", c.base});
        if (c.nano != nullptr)
            lines.push_back({"nano", c.nano});
        vt::WriteSettings("/etc.defaults/VERSION", lines);
        int build = -9, nano = -9;
        EXPECT_EQ(VELSDiskCompatibilityVersionGet(&build, &nano), c.result);
        EXPECT_EQ(build, c.build);
        EXPECT_EQ(nano, c.nanoValue);
        if (c.message != nullptr) {
            EXPECT_TRUE(vt::SyslogContains(c.message));
        }
    }
    int build = 0;
    EXPECT_EQ(VELSDiskCompatibilityVersionGet(&build, nullptr), -1);
    EXPECT_TRUE(vt::SyslogContains("disk/disk_compatibility_version_get.cpp:"));
    EXPECT_TRUE(vt::SyslogContains("Invalid input"));
}

} // namespace
