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

} // namespace vels::test
