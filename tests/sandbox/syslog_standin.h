// The syslog stand-in of the appliance sandbox and the appliance VM: a datagram socket on
// /dev/log whose every message is appended as one line to a file the test can read.
#pragma once

#include <string>
#include <sys/types.h>

namespace vels::sandbox {

inline constexpr const char *kSyslogSocket = "/dev/log";
inline constexpr const char *kSyslogFile = "/var/log/sandbox-syslog";

// Binds `socket_path`, creates `file` (so it exists before anything is logged) and forks the
// stand-in. Gives its process id, or -1 with `error` saying what failed (errno kept).
pid_t StartSyslogStandin(const std::string &socket_path, const std::string &file,
                         std::string &error);

} // namespace vels::sandbox
