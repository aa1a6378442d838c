// The system status dump with a stand-in tool, the BIOS driver and the board's serial line,
// inside the sandbox (the hardware version's reader is tested under a root of its own in
// hw_version_test.cpp).
#include "support/devicefile.h"
#include "support/files.h"
#include "support/sandbox.h"
#include "support/standins.h"
#include "support/syslog.h"

#include <velshw/system.h>
#include <vlibc/error.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace vt = vels::test;

namespace {

// The dump tool runs with its one argument; only a tool that could not be waited for (here:
// killed by a signal) fails the dump, a non-zero exit status does not.
TEST(SysStatusDump, RunsTheToolAndFailsOnlyOnANegativeResult) {
    VELS_REQUIRE_SANDBOX();
    const std::string tool = "/usr/vels/sbin/vels_system_dump";
    struct Case {
        const char *what;
        const char *script; // nullptr: the recording stand-in
        int expected;
    };
    const std::vector<Case> cases = {
        {"runs", nullptr, 0},
        {"exit status 3", "#!/bin/sh\nexit 3\n", 0},
        {"killed", "#!/bin/sh\nkill -KILL $$\n", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(vt::kStandinLog);
        vt::InstallStandin("recorder", tool);
        if (c.script != nullptr) {
            vt::WriteFile(tool, c.script);
            ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
        }
        EXPECT_EQ(VELSSysStatusDump(), c.expected);
        if (c.script == nullptr) {
            std::vector<vt::StandinCall> calls = vt::StandinCalls("vels_system_dump");
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].args, std::vector<std::string>{"DState"});
        }
    }
    EXPECT_TRUE(vt::SyslogContainsInOrder(
        {"system/sys_status_dump.cpp:", " VLIBCExecl(/usr/vels/sbin/vels_system_dump) failed"}));
}

constexpr const char *kUart = "/dev/ttyS1";

VELS_HW_CONTROL ControlOf(const vt::IoctlCall &call) {
    VELS_HW_CONTROL control{};
    EXPECT_EQ(call.bytes.size(), sizeof(control));
    memcpy(&control, call.bytes.data(), std::min(call.bytes.size(), sizeof(control)));
    return control;
}

TEST(BiosOpen, OpensTheDriverReadWrite) {
    VELS_REQUIRE_FUSE();
    EXPECT_EQ(VELSBiosOpen(), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    vt::DeviceFileStandin bios(vt::kBiosDevice);
    int fd = VELSBiosOpen();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR);
    close(fd);
}

TEST(HwExternalControl, TypesOutsideTheRangesFailWithTheMessage) {
    VELS_REQUIRE_FUSE();
    vt::DeviceFileStandin bios(vt::kBiosDevice);
    for (int type : {0, 9, 100, 105, -1}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(VELSHwExternalControl(0x5400, 0, nullptr, type), -1);
        EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
        EXPECT_TRUE(vt::SyslogContains("system/hw_external_control.cpp:") &&
                    vt::SyslogContains(" CheckControlType failed, type=" + std::to_string(type)));
    }
    EXPECT_FALSE(vt::SyslogContains(" CheckControlType, type="));
    vt::WriteFile("/tmp/hwexternalctl_dbg", "");
    EXPECT_EQ(VELSHwExternalControl(0x5400, 0, nullptr, 104), 0);
    EXPECT_TRUE(vt::SyslogContains(" CheckControlType, type=104"));
    EXPECT_EQ(bios.Calls(VELS_BIOS_IOCTL_HW_CONTROL).size(), 1u);
}

// A negative length sends nothing and is a failure, not a success.
TEST(HwExternalControl, BadLengthsSendNothing) {
    VELS_REQUIRE_FUSE();
    vt::DeviceFileStandin bios(vt::kBiosDevice);
    const char data[] = "abc";
    EXPECT_EQ(VELSHwExternalControl(0x5400, -1, data, 3), -1);
    EXPECT_EQ(VELSHwExternalControl(0x5400, -1, nullptr, 3), -1);
    EXPECT_EQ(VELSHwExternalControl(0x5400, 3, nullptr, 3), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_TRUE(bios.Calls().empty());
}

TEST(HwExternalControl, BiosRecordCarriesCommandLengthAndData) {
    VELS_REQUIRE_FUSE();
    vt::DeviceFileStandin bios(vt::kBiosDevice);
    struct Case {
        const char *what;
        std::string data;
        long long length;
        std::string stored;
    };
    const std::string longData(200, 'x');
    const std::vector<Case> cases = {
        {"no data", "", 0, ""},
        {"short", "LED1", 4, "LED1"},
        {"127 fit", std::string(127, 'y'), 127, std::string(127, 'y')},
        {"longer is cut at 127", longData, 200, std::string(127, 'x')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bios.ClearCalls();
        EXPECT_EQ(
            VELSHwExternalControl(0x1234, c.length, c.data.empty() ? nullptr : c.data.data(), 2),
            0);
        auto calls = bios.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].cmd, VELS_BIOS_IOCTL_HW_CONTROL);
        VELS_HW_CONTROL control = ControlOf(calls[0]);
        EXPECT_EQ(control.command, 0x1234);
        EXPECT_EQ(control.length, c.length);
        EXPECT_EQ(std::string(control.data, strnlen(control.data, sizeof(control.data))), c.stored);
        EXPECT_EQ(control.data[127], '\0');
    }
    bios.Fail(VELS_BIOS_IOCTL_HW_CONTROL, EIO);
    EXPECT_EQ(VELSHwExternalControl(0x1234, 0, nullptr, 2), -1);
}

TEST(HwExternalControl, NoBiosDeviceFails) {
    VELS_REQUIRE_SANDBOX();
    EXPECT_EQ(VELSHwExternalControl(0x5400, 0, nullptr, 1), -1);
}

TEST(HwExternalControl, Uart2SendsTheCommandCharacters) {
    VELS_REQUIRE_FUSE();
    vt::WriteSettings("/etc.defaults/velsinfo.conf", {{"supportuart2", "yes"}});
    vt::DeviceFileStandin bios(vt::kBiosDevice);
    vt::SerialLineStandin uart(kUart);
    struct Case {
        int command;
        std::string sent;
    };
    const std::vector<Case> cases = {
        {0x4002, "4"},   {0x5101, "@"}, {0x5205, "LA1"},
        {0x5207, "LA3"}, {0x5700, "s"}, {0x5701, "r"},
        {0x0812, "8"},   {0x1101, ";"}, {0x7700, std::string(1, '\0')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(VELSHwExternalControl(c.command, 0, nullptr, 3), 0);
        EXPECT_EQ(uart.Received(1000), c.sent);
    }
    EXPECT_TRUE(bios.Calls().empty());
}

TEST(HwExternalControl, Uart2PausesBeforeTheSlowCommands) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings("/etc.defaults/velsinfo.conf", {{"supportuart2", "yes"}});
    vt::SerialLineStandin uart(kUart);
    for (auto [command, sent, pauseMs] : {std::tuple{0x5302, "2", 600}, {0x5301, "3", 1200}}) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(VELSHwExternalControl(command, 0, nullptr, 3), 0);
        auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(pauseMs));
        EXPECT_EQ(uart.Received(1000), sent);
    }
}

TEST(HwExternalControl, Uart2MissingFailsWithTheMessage) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings("/etc.defaults/velsinfo.conf", {{"supportuart2", "yes"}});
    EXPECT_EQ(VELSHwExternalControl(0x5400, 0, nullptr, 3), -1);
    EXPECT_TRUE(vt::SyslogContains(" open uart2 error, error=(2)No such file or directory"));
}

VELS_POWER_SCHEDULE ScheduleOf(const vt::IoctlCall &call) {
    VELS_POWER_SCHEDULE s{};
    EXPECT_EQ(call.bytes.size(), sizeof(s));
    memcpy(&s, call.bytes.data(), std::min(call.bytes.size(), sizeof(s)));
    return s;
}

TEST(AutoPowerOnSet, EnabledScheduleReachesTheDriverInUtc) {
    VELS_REQUIRE_FUSE();
    setenv("TZ", "CST-8", 1);
    vt::DeviceFileStandin bios(vt::kBiosDevice);
    VELS_POWER_SCHEDULE local{};
    local.count = 2;
    local.enabled = 1;
    local.entries[0] = {10, 0, 0x02};
    local.entries[1] = {0, 12, 0x7F};
    ASSERT_EQ(VELSAutoPowerOnSet(&local), 0);
    auto calls = bios.Calls();
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(calls[0].cmd, VELS_BIOS_IOCTL_POWER_ON);
    VELS_POWER_SCHEDULE handed = ScheduleOf(calls[0]);
    EXPECT_EQ(handed.count, 2);
    EXPECT_EQ(handed.enabled, 1);
    EXPECT_EQ(handed.entries[0].hour, 16);
    EXPECT_EQ(handed.entries[0].minute, 10);
    EXPECT_EQ(handed.entries[0].weekdays, 0x01);
    EXPECT_EQ(handed.entries[1].hour, 4);
    EXPECT_EQ(handed.entries[1].weekdays, 0x7F);
    ASSERT_EQ(calls[1].cmd, VELS_BIOS_IOCTL_HW_CONTROL);
    EXPECT_EQ(ControlOf(calls[1]).command, VELS_HW_CMD_SCHEDULE_ON);
    EXPECT_EQ(local.entries[0].hour, 0); // the caller's record is left alone
}

TEST(AutoPowerOnSet, DisabledScheduleIsHandedUnchanged) {
    VELS_REQUIRE_FUSE();
    setenv("TZ", "CST-8", 1);
    vt::DeviceFileStandin bios(vt::kBiosDevice);
    VELS_POWER_SCHEDULE local{};
    local.count = 1;
    local.entries[0] = {10, 0, 0x02};
    ASSERT_EQ(VELSAutoPowerOnSet(&local), 0);
    auto calls = bios.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].bytes, std::string(reinterpret_cast<const char *>(&local), sizeof(local)));
    EXPECT_EQ(ControlOf(calls[1]).command, VELS_HW_CMD_SCHEDULE_OFF);
}

TEST(AutoPowerOnSet, FailuresSendNoControlCommand) {
    VELS_REQUIRE_FUSE();
    VELS_POWER_SCHEDULE local{};
    local.count = 1;
    local.enabled = 1;
    EXPECT_EQ(VELSAutoPowerOnSet(nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VELSAutoPowerOnSet(&local), -1); // no driver
    vt::DeviceFileStandin bios(vt::kBiosDevice);
    bios.Fail(VELS_BIOS_IOCTL_POWER_ON, EINVAL);
    EXPECT_EQ(VELSAutoPowerOnSet(&local), -1);
    EXPECT_TRUE(bios.Calls(VELS_BIOS_IOCTL_HW_CONTROL).empty());
    bios.Fail(VELS_BIOS_IOCTL_POWER_ON, 0);
    local.entries[0] = {75, 0, 1}; // no minute of an hour
    EXPECT_EQ(VELSAutoPowerOnSet(&local), -1);
    EXPECT_EQ(bios.Calls(VELS_BIOS_IOCTL_POWER_ON).size(), 1u);
    // The board's switch failing does not fail the schedule.
    local.entries[0] = {0, 0, 1};
    bios.Fail(VELS_BIOS_IOCTL_HW_CONTROL, EIO);
    EXPECT_EQ(VELSAutoPowerOnSet(&local), 0);
}

} // namespace
