#include "support/appliance.h"

#include "support/kernel.h"

#include <stdexcept>

namespace vels::test {

void MakeAppliance(const std::vector<std::string> &args) {
    RequireSandboxOrThrow("MakeAppliance");
    std::vector<std::string> argv = {"bash",
                                     std::string(VELS_SOURCE_DIR) + "/tests/road/make_appliance.sh",
                                     "--updater", VELS_UPDATER_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = RunProgram(argv);
    if (r.status != 0)
        throw std::runtime_error("make_appliance.sh failed (" + std::to_string(r.status) +
                                 "): " + r.err);
}

RunResult RunUpdater(const std::vector<std::string> &args) {
    return RunUpdaterFrom(Start{}, args);
}

RunResult RunUpdaterFrom(const Start &start, const std::vector<std::string> &args) {
    RequireSandboxOrThrow("RunUpdater");
    std::vector<std::string> argv = {std::string(kUpdateDir) + "/updater"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgramFrom(start, argv);
}

} // namespace vels::test
