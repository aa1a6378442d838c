// The machine's process table, read from /proc (independent of the library under test).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace vels::test {

struct ProcessEntry {
    pid_t pid = 0;
    pid_t ppid = 0;
    std::string comm;
};

// Every process /proc shows now; one that ends while the table is read is left out.
std::vector<ProcessEntry> ProcessTable();

} // namespace vels::test
