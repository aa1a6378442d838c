// The system partition's device, chosen by the appliance's settings file, inside the sandbox
// (the flags are read once per process, so each case is a test of its own).
#include "support/files.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <velshw/disk.h>
#include <vlibc/error.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vt = vels::test;

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

void ExpectDevice(const Settings &settings, const char *expected) {
    vt::WriteSettings("/etc.defaults/velsinfo.conf", settings);
    char device[32] = "unset";
    ASSERT_EQ(VELSDiskSysDevicePathGet(device, sizeof(device)), 0);
    EXPECT_STREQ(device, expected);
}

TEST(SysDevicePath, RaidUnitsUseTheArray) {
    VELS_REQUIRE_SANDBOX();
    ExpectDevice({{"supportraid", "yes"}, {"ali_vxo", "yes"}}, "/dev/md0");
}

TEST(SysDevicePath, AliUnitsUseTheFifthPartition) {
    VELS_REQUIRE_SANDBOX();
    ExpectDevice({{"supportraid", "no"}, {"ali_vxo", "yes"}}, "/dev/sda5");
}

TEST(SysDevicePath, OtherUnitsUseTheFirstPartition) {
    VELS_REQUIRE_SANDBOX();
    ExpectDevice({{"unique", "vels_x86_64"}}, "/dev/sda1");
}

TEST(SysDevicePathArguments, RefusesAMissingBuffer) {
    VELS_REQUIRE_SANDBOX();
    char device[8];
    EXPECT_EQ(VELSDiskSysDevicePathGet(nullptr, 8), -1);
    EXPECT_EQ(VELSDiskSysDevicePathGet(device, 0), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_TRUE(vt::SyslogContains("disk/disk_sys_device_path_get.cpp:"));
    EXPECT_TRUE(
        vt::SyslogContains("out put szDevPath can not be NULL and path length can't be zero"));
}

// A buffer one byte short would hold "/dev/sda", the whole disk: refused, not cut.
TEST(SysDevicePathArguments, RefusesABufferTooShortForThePath) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings("/etc.defaults/velsinfo.conf", {{"unique", "vels_x86_64"}});
    struct Case {
        int size;
        int result;
        const char *device;
    };
    for (const Case &c : {Case{9, -1, ""}, Case{10, 0, "/dev/sda1"}}) {
        SCOPED_TRACE(c.size);
        char device[32] = "unset";
        EXPECT_EQ(VELSDiskSysDevicePathGet(device, c.size), c.result);
        EXPECT_STREQ(device, c.device);
        if (c.result != 0) {
            EXPECT_EQ(VLIBCErrGet(), ERR_BUFFER_TOO_SMALL);
        }
    }
}

} // namespace
