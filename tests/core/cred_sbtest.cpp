// What the credential switches tell the system log when they refuse: the texts and the
// auth facility, each case in a forked child so that the test process keeps its ids.
#include <vlibc/cred.h>
#include <vlibc/cred.hpp>

#include "support/files.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

namespace {

// Runs body in a child; its exit status is 0 when body returned false as expected.
int RefusedInChild(const std::function<bool()> &body) {
    pid_t pid = fork();
    if (pid == 0)
        _exit(body() ? 1 : 0);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(CredentialsSwitchByExecutable, RefusalsAreLoggedToTheAuthFacility) {
    VELS_REQUIRE_SANDBOX();
    const std::string stranger = "/var/owned-by-stranger";
    vels::test::WriteFile(stranger, "#!/bin/sh\n", 0755);
    ASSERT_EQ(chown(stranger.c_str(), 54321, 54321), 0); // no such user
    struct Case {
        const char *name;
        std::function<bool()> call;
        std::string text;
    };
    const Case cases[] = {
        {"unknown owner", [&] { return ResetCredentialsByExecutable(stranger.c_str(), true); },
         "ERROR: getpwuid(54321) [UID not found]"},
        {"missing file", [] { return CredentialsSwitchByExecutable("/var/no-such-file", true); },
         "ERROR: stat(/var/no-such-file) [No such file or directory]"},
        {"null path", [] { return CredentialsSwitchByExecutable(nullptr, true); },
         "ERROR: path shall NOT be NULL"},
        {"unknown name", [] { return CredentialsSwitchByName("no-such-user-vels", false); },
         "ERROR: getpwnam(no-such-user-vels) [Name not found]"},
        {"no way back to root",
         [] {
             return setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0 &&
                    ResetCredentialsByName("nobody", false);
         },
         "ERROR: You shall not pass by ResetCredentialsByName!"},
    };
    const std::string authErr = "<" + std::to_string(LOG_AUTH | LOG_ERR) + ">";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefusedInChild(c.call), 0);
        EXPECT_TRUE(vels::test::SyslogContainsInOrder({authErr, c.text}));
    }
}

} // namespace

// From a process whose effective ids are another user's (the saved ones root's), the section
// runs as root and gives the caller's ids back; each raise is logged to the auth facility.
TEST(RootSection, RunsAsRootAndPutsTheCallersIdsBack) {
    VELS_REQUIRE_SANDBOX();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setresgid(-1, 1000, -1) != 0 || setresuid(-1, 1000, -1) != 0)
            _exit(10);
        {
            vlibc::RootSection root;
            if (geteuid() != 0 || getegid() != 0 || errno != 0)
                _exit(11);
        }
        _exit(geteuid() == 1000 && getegid() == 1000 && errno == 0 ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(vels::test::SyslogContains("WARNING: setresuid(-1, 0, -1)"));
    EXPECT_TRUE(vels::test::SyslogContains("WARNING: setresgid(-1, 0, -1)"));
    EXPECT_FALSE(vels::test::SyslogContains("CriticalSection"));
}
