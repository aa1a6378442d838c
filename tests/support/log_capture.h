// The messages the code under test sends through syslog(3), caught inside a plain test program
// instead of reaching /dev/log (whose stand-in only the sandbox has). A program that calls these
// links the recorder in place of the C library's syslog; a program that does not keeps the real
// one, so sandboxed tests still read the stand-in (syslog.h).
#pragma once

#include <string>
#include <vector>

namespace vels::test {

// Every message logged so far in this process, formatted, without priority or prefix.
std::vector<std::string> LoggedLines();

// Whether some message contains `text`.
bool LoggedContains(const std::string &text);

} // namespace vels::test
