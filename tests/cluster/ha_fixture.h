// Fixtures of the HA library's sandboxed tests: its files at their real places.
#pragma once

#include "support/files.h"

#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vels::test::ha {

inline const std::string kConf = "/usr/vels/etc/packages/Pairmont/ha.conf";
inline const std::string kCache = "/tmp/.ha.conf";
inline const std::string kRunning = "/tmp/.ha.running";
inline const std::string kNotRunning = "/tmp/.ha.not.running";
inline const std::string kNodeStatus = "/tmp/ha/ha_node_status";
inline const std::string kHostnameTmp = "/tmp/.ha.hostname.original";
inline const std::string kHostnameVar = "/var/lib/ha/ha.hostname.original";
inline const std::string kStatus = "/tmp/.ha.status";

// A uid and gid that are not root's.
inline constexpr uid_t kUser = 1000;

// The appliance's host lock file, which the host-name reader takes shared.
inline void MakeHostLock() {
    WriteFile("/run/velssdk/lock/lock_host", "", 0444);
}

inline void WriteConf(const std::vector<std::pair<std::string, std::string>> &entries) {
    WriteSettings(kConf, entries);
}

inline void MarkRunning() {
    WriteFile(kRunning, "");
}

// The file (or link itself) handed to another user.
inline void GiveAway(const std::string &path) {
    if (lchown(path.c_str(), kUser, kUser) != 0)
        throw std::runtime_error("lchown " + path);
}

// The result of fn run in a fresh child (its exit status; -1 when it died).
template <class Fn> int InChild(Fn fn) {
    pid_t pid = fork();
    if (pid == 0)
        _exit(fn());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace vels::test::ha
