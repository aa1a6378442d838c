// The unit's hardware version from a fabricated kernel file and the system status dump with a
// stand-in tool, inside the sandbox.
#include "support/files.h"
#include "support/kernel.h"
#include "support/sandbox.h"
#include "support/standins.h"
#include "support/syslog.h"

#include <velshw/system.h>
#include <vlibc/error.h>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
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
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    ASSERT_EQ(unlink("/proc/sys/kernel/vels_hw_version"), 0);
    EXPECT_EQ(VELSHwVersionGet(buffer, sizeof(buffer)), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
}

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

} // namespace
