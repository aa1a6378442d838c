// Running a program from a test, by fork and exec (independent of the library under test).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vels::test {

struct RunResult {
    int status = -1; // exit status, 128+N when killed by signal N, 127 when it could not start
    std::string out;
    std::string err;
};

// Runs argv[0] (searched in PATH) with the test's environment plus `env` (NAME, value pairs;
// they replace variables of the same name), feeding it `input` on stdin, and waits for it.
RunResult RunProgram(const std::vector<std::string> &argv,
                     const std::vector<std::pair<std::string, std::string>> &env = {},
                     const std::string &input = "");

// What a parent may leave to the program it starts (the appliance's upgrade machinery, a daemon).
struct Start {
    bool ignoreSigchld = false; // SIGCHLD ignored (an ignored signal survives exec)
    bool closeStdio = false;    // descriptors 0, 1 and 2 closed: nothing is captured
    int umask = -1;             // the umask, or -1 for the test's own
    bool emptyEnv = false;      // no environment at all
    bool ignoreSigpipe = false;
    bool blockAllSignals = false;
};

// RunProgram without env or input, started as `start` says.
RunResult RunProgramFrom(const Start &start, const std::vector<std::string> &argv);

} // namespace vels::test
