// The compatibility database's reading of the running build from "/etc.defaults/VERSION".
#include "support/files.h"
#include "support/kernel.h"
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

// An appliance that does not check disk compatibility answers 4 without reading anything.
TEST(VELSDiskCompatibilityGetByVersion, ApplianceWithoutTheCheck) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings("/etc.defaults/velsinfo.conf", {{"support_disk_compatibility", "no"}});
    EXPECT_EQ(VELSDiskCompatibilityGetByVersion("/dev/sda", 42218, 0, 0), DISK_COMPAT_NOT_CHECKED);
    // With the check skipped the disk is asked (and here cannot be read: no verdict).
    EXPECT_EQ(VELSDiskCompatibilityGetByVersion("/dev/sda", 42218, 0, 1), DISK_COMPAT_UNKNOWN);
    EXPECT_TRUE(vt::SyslogContains("Failed to get Disk Model name /dev/sda"));
    EXPECT_EQ(VELSDiskCompatibilityGetByVersion(nullptr, 42218, 0, 1), DISK_COMPAT_UNKNOWN);
}

TEST(VELSDiskCompatibilityGet, UnreadableBuildGivesNoVerdict) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings("/etc.defaults/velsinfo.conf", {{"support_disk_compatibility", "no"}});
    vt::WriteSettings("/etc.defaults/VERSION", {{"base", "forty"}, {"nano", "0"}});
    EXPECT_EQ(VELSDiskCompatibilityGet("/dev/sda", 0), DISK_COMPAT_UNKNOWN);
    EXPECT_TRUE(vt::SyslogContains("Fail to get vxo version from /etc.defaults/VERSION"));
}

TEST(VELSDiskCompatibilityDbPathBuild, DisksOutsideExpansionUnits) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings(
        "/etc.defaults/velsinfo.conf",
        {{"upnpmodelname", " VX1621+ "}, {"internalportcfg", "0xf"}, {"usbportcfg", "0x10"}});
    vt::FabricateSys("block");
    vt::WriteSysFile("block/sda/size", "10\n");
    char path[64] = "";
    ASSERT_EQ(VELSDiskCompatibilityDbPathBuild("/dev/sda", "/x/", path, sizeof(path)), 0);
    EXPECT_STREQ(path, "/x/vx1621+_host_v7.db");
    ASSERT_EQ(VELSDiskCompatibilityDbPathGet("/dev/sda", path, sizeof(path)), 0);
    EXPECT_STREQ(path, "/var/lib/disk-compatibility/vx1621+_host_v7.db");
    // A path that does not fit is refused, not cut.
    EXPECT_EQ(VELSDiskCompatibilityDbPathBuild("/dev/sda", "/x/", path, 20), -1);
    EXPECT_STREQ(path, "");
}

TEST(VELSDiskCompatibilityDbPathBuild, NoModelName) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings("/etc.defaults/velsinfo.conf", {{"internalportcfg", "0xf"}});
    char path[64];
    EXPECT_EQ(VELSDiskCompatibilityDbPathBuild("/dev/sda", "/x/", path, sizeof(path)), -1);
    EXPECT_TRUE(
        vt::SyslogContains("Failed to get value of upnpmodelname in /etc.defaults/velsinfo.conf"));
}

} // namespace
