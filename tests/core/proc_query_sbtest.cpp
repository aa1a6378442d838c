// Process search with processes inside containers: each child's cgroup file is replaced by a
// bind mount in the sandbox's own mount namespace, so the test can say who is in a container.
#include <vlibc/proc_query.h>

#include "support/files.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using vels::test::ReadFile;
using vels::test::WriteFile;

namespace {

const std::string kScript = "/var/vels-ps-container-marker.sh";

// Children running a script with a distinctive path, killed with their own children.
class Sleepers {
  public:
    explicit Sleepers(int n) {
        WriteFile(kScript, "#!/bin/sh\nsleep 60 </dev/null >/dev/null 2>&1\n:\n", 0755);
        for (int i = 0; i < n; ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                setpgid(0, 0);
                execl(kScript.c_str(), kScript.c_str(), static_cast<char *>(nullptr));
                _exit(127);
            }
            pids_.push_back(pid);
        }
        for (pid_t pid : pids_) {
            for (int i = 0; i < 500 && !Started(pid); ++i)
                usleep(10000);
        }
    }
    ~Sleepers() {
        for (pid_t pid : pids_) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    const std::vector<pid_t> &pids() const { return pids_; }

  private:
    // Running the script and past the fork of its sleep: a shell between fork and exec has
    // the script's command line too and would be found as one more match.
    static bool Started(pid_t pid) {
        const std::string proc = "/proc/" + std::to_string(pid);
        if (ReadFile(proc + "/cmdline").find(kScript) == std::string::npos)
            return false;
        const std::string children = ReadFile(proc + "/task/" + std::to_string(pid) + "/children");
        return !children.empty() &&
               ReadFile("/proc/" + std::to_string(std::stoi(children)) + "/cmdline")
                       .rfind("sleep", 0) == 0;
    }
    std::vector<pid_t> pids_;
};

// Puts a cgroup file with content over the one of pid.
void FakeCgroup(int pid, const std::string &name, const std::string &content) {
    std::string file = "/var/cgroup-" + name;
    WriteFile(file, content);
    std::string target = "/proc/" + std::to_string(pid) + "/cgroup";
    ASSERT_EQ(mount(file.c_str(), target.c_str(), nullptr, MS_BIND, nullptr), 0) << target;
    ASSERT_EQ(ReadFile(target), content);
}

std::set<int> Found() {
    int pids[16] = {};
    int n = VLIBCProcPs(kScript.c_str(), pids, 16);
    EXPECT_GE(n, 0);
    return std::set<int>(pids, pids + (n > 0 ? n : 0));
}

TEST(VLIBCProcPs, OnTheHostContainedProcessesAreLeftOut) {
    VELS_REQUIRE_SANDBOX();
    // The machine running the tests may be a container itself: process 1 is made a host's.
    FakeCgroup(1, "host", "0::/\n");
    ASSERT_EQ(VLIBCProcIsOnHost(1), 1);
    Sleepers s(4);
    const auto &p = s.pids();
    FakeCgroup(p[0], "docker", "12:pids:/docker/0123abcd\n11:memory:/docker/0123abcd\n");
    FakeCgroup(p[1], "docker-v2", "0::/system.slice/docker-0123abcd.scope\n");
    // Only the first line counts.
    FakeCgroup(p[2], "later", "0::/\n1:name=x:/docker/0123abcd\n");
    struct Case {
        int pid;
        int onHost;
    };
    const Case cases[] = {{p[0], 0}, {p[1], 0}, {p[2], 1}, {p[3], 1}};
    for (const Case &c : cases)
        EXPECT_EQ(VLIBCProcIsOnHost(c.pid), c.onHost) << c.pid;
    EXPECT_EQ(Found(), (std::set<int>{p[2], p[3]}));

    // Inside a container (process 1 in one), every matching process counts.
    FakeCgroup(1, "container", "12:pids:/docker/feedbeef\n");
    EXPECT_EQ(Found(), (std::set<int>(p.begin(), p.end())));
    EXPECT_EQ(VLIBCProcPs(kScript.c_str(), nullptr, 0), 1);
}

} // namespace
