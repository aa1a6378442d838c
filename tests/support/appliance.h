// The generated sample appliance of tests/road/make_appliance.sh, for whole-update tests:
// system partition "/dev/md0", boot partitions "/dev/velsboot1" and "/dev/velsboot2", the
// volume "/volume1" and, unless "--no-update" is passed, the update directory "/volume1/upd@te"
// holding a copy of the updater under test.
#pragma once

#include "support/run.h"

#include <string>
#include <vector>

namespace vels::test {

inline constexpr const char *kUpdateDir = "/volume1/upd@te";

// Runs the generator with `args` (its options, e.g. {"--update-build", "42000"}) and the
// updater under test; throws with the generator's messages when it fails. Only in the sandbox.
void MakeAppliance(const std::vector<std::string> &args = {});

// Runs the updater copied into the update directory with `args`, as the appliance does.
RunResult RunUpdater(const std::vector<std::string> &args = {});
// The same, started as `start` says.
RunResult RunUpdaterFrom(const Start &start, const std::vector<std::string> &args = {});

} // namespace vels::test
