// Stand-ins for the appliance's own tools (tests/standins/<name>): small executables doing what
// the system expects of the tool. Each appends one line per call to the file named by
// VELS_STANDIN_LOG (default kStandinLog): its name and arguments, separated by tabs.
#pragma once

#include <string>
#include <vector>

namespace vels::test {

inline constexpr const char *kStandinLog = "/tmp/standin-calls.log";

// Copies tests/standins/<name> to `dest` (creating its directory) as an executable.
// Only inside the sandbox.
void InstallStandin(const std::string &name, const std::string &dest);

struct StandinCall {
    std::string name;
    std::vector<std::string> args;
};

// The calls recorded so far, oldest first; only those of `name` when it is not empty.
std::vector<StandinCall> StandinCalls(const std::string &name = "");

} // namespace vels::test
