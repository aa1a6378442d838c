// The syslog lines the sandbox's stand-in on /dev/log received, e.g.
// "<11>Dec 31 00:00:00 updater: main.cpp:12 text".
#pragma once

#include <string>
#include <vector>

namespace vels::test {

// Every line received so far. It first sends a marker of its own and waits (bounded) until the
// stand-in wrote it, so every message sent before the call is in; marker lines are left out.
std::vector<std::string> SyslogLines();

// Whether some line contains `text`.
bool SyslogContains(const std::string &text);

// Whether some line contains all of `parts`, in this order.
bool SyslogContainsInOrder(const std::vector<std::string> &parts);

} // namespace vels::test
