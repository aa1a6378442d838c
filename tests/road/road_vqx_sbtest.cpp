// Whole updates on a host of the virtual-machine cluster: the cluster's prepare step ends the
// road with its own exit statuses, before anything of the boot side is touched.
#include <gtest/gtest.h>

#include "support/appliance.h"
#include "support/files.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/standins.h"
#include "support/syslog.h"

#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vels::test::FileExists;
using vels::test::InstallStandin;
using vels::test::MakeAppliance;
using vels::test::ReadFile;
using vels::test::RunResult;
using vels::test::RunUpdater;
using vels::test::StandinCalls;
using vels::test::SyslogContains;
using vels::test::WriteFile;
using vels::test::WriteSettings;

const std::string kTool = "/var/packages/Hypertane/target/bin/velsvqxtool";
const std::string kGuest = "/var/packages/Hypertane/target/bin/velsvqxguest";
const std::string kPrepare = "/usr/vels/bin/velsvqxupgradeprepare";
constexpr const char *kProgress = "/tmp/update.progress";

void InstallScripted(const std::string &path, const std::string &control) {
    InstallStandin("scripted", path);
    WriteFile("/tmp/standin-" + path.substr(path.rfind('/') + 1) + ".status", control);
}

struct VqxCase {
    const char *name;
    bool incompatible;   // the cluster's record asks for a newer build than the running one
    int prepareStatus;   // exit status of the prepare program; -1: no prepare program at all
    int exit;            // of the updater
    const char *message; // a syslog text the run must log
};

[[maybe_unused]] void PrintTo(const VqxCase &c, std::ostream *os) {
    *os << c.name;
}

class RoadVqx : public testing::TestWithParam<VqxCase> {};

TEST_P(RoadVqx, PrepareDecidesTheEnding) {
    VELS_REQUIRE_SANDBOX();
    const VqxCase &c = GetParam();
    MakeAppliance();
    WriteSettings("/usr/vels/etc/vqx/vqxinfo.conf", {{"runvqx", "yes"}});
    if (c.incompatible)
        WriteSettings("/tmp/vqx.compatibility.record.overwrite.qc",
                      {{"vernum_compatible", "50000"}, {"critnum_compatible", "0"}});
    InstallScripted(kTool, "--cluster-size 3\n");
    InstallScripted(kGuest, "");
    if (c.prepareStatus >= 0)
        InstallScripted(kPrepare, "* " + std::to_string(c.prepareStatus) + "\n");
    else
        unlink(kTool.c_str());
    const std::string bootBefore = ReadFile("/dev/velsboot2");

    RunResult r = RunUpdater();

    EXPECT_EQ(r.status, c.exit) << r.err;
    EXPECT_TRUE(SyslogContains(c.message)) << c.message;
    if (c.exit != 0) {
        const std::string progress = ReadFile(kProgress);
        const std::string want = "A:-" + std::to_string(c.exit) + ":";
        EXPECT_EQ(progress.substr(0, want.size()), want);
        EXPECT_TRUE(SyslogContains("fail to analyze vqx, error = " + std::to_string(c.exit)));
        EXPECT_EQ(ReadFile("/dev/velsboot2"), bootBefore);
        EXPECT_EQ(StandinCalls("velsvqxupgradeprepare").size(), c.prepareStatus >= 0 ? 1u : 0u);
    } else {
        EXPECT_EQ(StandinCalls("velsvqxguest").size(), 1u);
    }
}

// A unit of a high-availability pair leaves the VM cluster alone: no prepare step is run.
TEST(road, VmClusterNotPreparedWhileHARuns) {
    VELS_REQUIRE_SANDBOX();
    MakeAppliance();
    WriteSettings("/usr/vels/etc/vqx/vqxinfo.conf", {{"runvqx", "yes"}});
    WriteFile("/tmp/.ha.running", "");
    WriteSettings("/tmp/vqx.compatibility.record.overwrite.qc",
                  {{"vernum_compatible", "50000"}, {"critnum_compatible", "0"}});
    InstallScripted(kTool, "* 3\n");
    InstallScripted(kPrepare, "* 2\n");
    InstallScripted(kGuest, "");

    RunResult r = RunUpdater();

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(StandinCalls("velsvqxtool").empty());
    EXPECT_TRUE(StandinCalls("velsvqxupgradeprepare").empty());
    EXPECT_TRUE(StandinCalls("velsvqxguest").empty());
    EXPECT_FALSE(SyslogContains("VQX host upgrade preparing..."));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(road, RoadVqx, testing::Values(
    VqxCase{"Compatible", false, 0, 0, "New version VXO is compatible with current cluster"},
    VqxCase{"PrepareStatus2", true, 2, 56, "VQX upgrade prepare result[2]"},
    VqxCase{"PrepareStatus3", true, 3, 58, "VQX upgrade prepare result[3]"},
    VqxCase{"PrepareStatus9", true, 9, 57, "VQX upgrade prepare result[9]"},
    VqxCase{"NoPrepareProgram", true, -1, 57, "Failed to find upgrade prepare binary"}),
    [](const testing::TestParamInfo<VqxCase> &tp) { return std::string(tp.param.name); });
// clang-format on

} // namespace
