// What a test needs to know about the appliance sandbox it may be running in.
//
// The sandbox tool (tests/sandbox) runs each sandboxed test case in a fresh private mount,
// IPC, UTS and PID namespace over an overlay of the host root. Inside it sets VELS_SANDBOX=1
// and creates the marker "/.vels-sandbox". A test that touches the appliance's fixed paths
// starts with VELS_REQUIRE_SANDBOX(): outside a sandbox it reports itself skipped with the
// reason, so it can never write the appliance's paths on the host.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace vels::test {

// The syslog stand-in on /dev/log appends each message it receives to this file.
inline constexpr const char *kSandboxSyslog = "/var/log/sandbox-syslog";

inline bool InSandbox() {
    const char *v = std::getenv("VELS_SANDBOX");
    return v != nullptr && std::string(v) == "1" && access("/.vels-sandbox", F_OK) == 0;
}

inline std::string SandboxUnavailableReason() {
    const char *why = std::getenv("VELS_SANDBOX_UNAVAILABLE");
    if (why != nullptr && *why != '\0')
        return why;
    return "not running inside the appliance sandbox (run through ctest or vels-sandbox)";
}

} // namespace vels::test

#define VELS_REQUIRE_SANDBOX()                                                                     \
    do {                                                                                           \
        if (!::vels::test::InSandbox())                                                            \
            GTEST_SKIP() << ::vels::test::SandboxUnavailableReason();                              \
    } while (0)

// A unit test that needs root (switching ids, lowering a nice value, signalling any process)
// reports itself skipped without it: "needs root to <what>".
#define VELS_REQUIRE_ROOT(what)                                                                    \
    do {                                                                                           \
        if (geteuid() != 0)                                                                        \
            GTEST_SKIP() << "needs root to " what;                                                 \
    } while (0)
