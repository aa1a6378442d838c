#include "support/syslog.h"

#include "support/files.h"
#include "support/kernel.h"
#include "support/sandbox.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vels::test {

namespace {

constexpr const char *kMarkerPrefix = "vels-test-syslog-flush-";

// Sends one datagram straight to /dev/log (not through syslog(3), whose openlog state belongs
// to the code under test).
bool SendRaw(const std::string &message) {
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, "/dev/log", sizeof(addr.sun_path) - 1);
    ssize_t n = sendto(fd, message.data(), message.size(), 0, reinterpret_cast<sockaddr *>(&addr),
                       sizeof(addr));
    close(fd);
    return n == static_cast<ssize_t>(message.size());
}

} // namespace

std::vector<std::string> SyslogLines() {
    RequireSandboxOrThrow("SyslogLines");
    static std::atomic<unsigned> counter{0};
    std::string marker =
        kMarkerPrefix + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
    if (!SendRaw("<15>" + marker))
        throw std::runtime_error("cannot send to /dev/log");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::vector<std::string> lines = ReadLines(kSandboxSyslog);
        bool seen = false;
        std::vector<std::string> kept;
        for (auto &line : lines) {
            if (line.find(kMarkerPrefix) != std::string::npos) {
                seen = seen || line.find(marker) != std::string::npos;
                continue;
            }
            kept.push_back(std::move(line));
        }
        if (seen)
            return kept;
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the syslog stand-in did not answer");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool SyslogContains(const std::string &text) {
    for (const auto &line : SyslogLines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

bool SyslogContainsInOrder(const std::vector<std::string> &parts) {
    for (const auto &line : SyslogLines()) {
        size_t pos = 0;
        bool all = true;
        for (const auto &p : parts) {
            pos = line.find(p, pos);
            if (pos == std::string::npos) {
                all = false;
                break;
            }
            pos += p.size();
        }
        if (all)
            return true;
    }
    return false;
}

} // namespace vels::test
