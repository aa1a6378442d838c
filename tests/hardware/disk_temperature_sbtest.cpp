// Disk temperature in the sandbox: the SCT reading through a stand-in of the raw-command tool
// (fixture dumps), the order of the sources, and the storage service's cached value.
#include "support/files.h"
#include "support/kernel.h"
#include "support/sandbox.h"
#include "support/standins.h"
#include "support/syslog.h"

#include <velshw/disk_temperature.h>
#include <vlibc/error.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt = vels::test;

namespace {

void SgRawAnswers(const std::string &dump, int status = 0) {
    vt::InstallStandin("sg_raw", "/usr/vels/bin/sg_raw");
    vt::WriteFile("/tmp/standin-sg_raw.out",
                  dump.empty() ? "" : vt::ReadFile(std::string(VELS_FIXTURES) + "/sct/" + dump));
    vt::WriteFile("/tmp/standin-sg_raw.status", std::to_string(status));
}

// Writes the cached support answer for sda only; callers pass the newline themselves.
void SctSupported(const char *value) {
    vt::WriteFile("/run/velsstorage/disks/sda/sct_cmd_support", value);
}

// The limit of 100 belongs to this reading, not to the dump parser: SctTemperatureParse returns
// 127 for the same fixture that yields -1 here.
TEST(VELSDiskSctTemperatureGet, Answers) {
    VELS_REQUIRE_SANDBOX();
    SctSupported("1\n");
    struct Case {
        const char *dump;
        int status, temperature;
    } cases[] = {
        {"status_42c.txt", 0, 42},       {"status_100c.txt", 0, 100},
        {"status_127c.txt", 0, -1}, // above 100: not a reading
        {"status_42c.txt", 1, -1},  // the tool failed
        {"status_cut_at_b0.txt", 0, -1}, {"", 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.dump) + " " + std::to_string(c.status));
        SgRawAnswers(c.dump, c.status);
        EXPECT_EQ(VELSDiskSctTemperatureGet("/dev/sda"), c.temperature);
    }
    // The calls of all the cases add up in one record; the first is enough to check, since the
    // device is the same throughout. The arguments are compared whole and in order.
    std::vector<vt::StandinCall> calls = vt::StandinCalls("sg_raw");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"-r", "512", "/dev/sda", "85", "08", "0e",
                                                       "00", "00", "00", "01", "00", "e0", "00",
                                                       "00", "00", "00", "00", "2f", "00"}));
}

// A disk whose cached answer says no SCT is not sent the request.
TEST(VELSDiskSctTemperatureGet, NotSupported) {
    VELS_REQUIRE_SANDBOX();
    // The tool would answer 42 if it were run, so a -1 below comes from the support check and not
    // from a failed reading.
    SgRawAnswers("status_42c.txt");
    for (const char *value : {"0\n", "x\n"}) {
        SctSupported(value);
        EXPECT_EQ(VELSDiskSctTemperatureGet("/dev/sda"), -1);
    }
    // A missing cached answer counts as no support, just like 0 or text that is no number.
    unlink("/run/velsstorage/disks/sda/sct_cmd_support");
    EXPECT_EQ(VELSDiskSctTemperatureGet("/dev/sda"), -1);
    EXPECT_TRUE(vt::StandinCalls("sg_raw").empty());
    EXPECT_EQ(VELSDiskSctTemperatureGet(nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST(VELSDiskTemperatureGet, RunningDiskAnswersThroughSct) {
    VELS_REQUIRE_SANDBOX();
    // The block tree is covered first, so that the state file written next lands in the fabricated
    // one.
    vt::FabricateSys("block");
    vt::WriteSysFile("block/sda/device/state", "running\n");
    SctSupported("1\n");
    SgRawAnswers("status_42c.txt");
    EXPECT_EQ(VELSDiskTemperatureGet("/dev/sda"), 42);
}

// A disk in standby, or one being erased, yields -1 without any command to it.
TEST(VELSDiskTemperatureGet, SleepingOrErasingDiskIsNotAsked) {
    VELS_REQUIRE_SANDBOX();
    vt::FabricateSys("block");
    SctSupported("1\n");
    SgRawAnswers("status_42c.txt");
    vt::WriteSysFile("block/sda/device/state", "offline\n");
    EXPECT_EQ(VELSDiskTemperatureGet("/dev/sda"), -1);
    // Back to running, so that the next -1 can only be due to the erase entry.
    vt::WriteSysFile("block/sda/device/state", "running\n");
    // The entry maps the disk to a process id. The test's own id is used because that process is
    // certain to be alive during the call.
    vt::WriteSettings("/tmp/diskerasingpid", {{"/dev/sda", std::to_string(getpid())}});
    EXPECT_EQ(VELSDiskTemperatureGet("/dev/sda"), -1);
    // One check covers both refusals, as neither may have run the tool.
    EXPECT_TRUE(vt::StandinCalls("sg_raw").empty());
    EXPECT_EQ(VELSDiskTemperatureGet(nullptr), -1);
}

// The trailing newline is accepted, while text that is no number, a disk without a cache file
// (sdb) and a null path all give -1.
TEST(VELSDiskTemperatureCacheGet, CachedValues) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteFile("/run/velsstorage/disks/sda/temperature", "45\n");
    EXPECT_EQ(VELSDiskTemperatureCacheGet("/dev/sda"), 45);
    vt::WriteFile("/run/velsstorage/disks/sda/temperature", "warm\n");
    EXPECT_EQ(VELSDiskTemperatureCacheGet("/dev/sda"), -1);
    EXPECT_EQ(VELSDiskTemperatureCacheGet("/dev/sdb"), -1);
    EXPECT_EQ(VELSDiskTemperatureCacheGet(nullptr), -1);
    EXPECT_TRUE(vt::SyslogContains("Device Path shouldn't be NULL"));
}

} // namespace
