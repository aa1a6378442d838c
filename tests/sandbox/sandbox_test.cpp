// The appliance sandbox itself, seen from the host: what happens inside stays inside.
#include "support/files.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace vt = vels::test;

namespace {

const std::string kSandbox = VELS_SANDBOX_BIN;

vt::RunResult InSandbox(const std::string &script,
                        const std::vector<std::pair<std::string, std::string>> &env = {}) {
    return vt::RunProgram({kSandbox, "--strict", "--", "sh", "-c", script}, env);
}

// A name no other test run uses, for the files the sandbox must keep from the host.
std::string Token() {
    return "vels-sandbox-test-" + std::to_string(getpid());
}

std::string HostLoops() {
    return vt::RunProgram({"losetup", "-a"}).out;
}

// Loop devices are detached by the kernel as the sandbox's mounts go, which may take a moment.
bool NoLoopMentions(const std::string &token) {
    for (int i = 0; i < 500; ++i) {
        if (HostLoops().find(token) == std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class SandboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "the appliance sandbox needs root";
    }
};
using VelsSandbox = SandboxTest;

TEST_F(VelsSandbox, NothingDoneInsideReachesTheHost) {
    const std::string t = Token();
    const std::string mounts_before = vt::ReadFile("/proc/self/mountinfo");
    const std::string script = "set -e\n"
                               "echo x > /etc/" +
                               t + "; echo x > /tmp/" + t + "; echo x > /" + t +
                               "\n"
                               "mkdir -p /mnt/" +
                               t + "/t /mnt/" + t +
                               "/l\n"
                               "mount -t tmpfs none /mnt/" +
                               t +
                               "/t\n"
                               "truncate -s 8M /tmp/" +
                               t +
                               ".img\n"
                               "mkfs.ext4 -q -F /tmp/" +
                               t +
                               ".img\n"
                               // Attached without autoclear: the sandbox must still detach it.
                               "dev=$(losetup -f --show /tmp/" +
                               t +
                               ".img)\n"
                               "mount $dev /mnt/" +
                               t +
                               "/l\n"
                               "echo data > /mnt/" +
                               t +
                               "/l/f\n"
                               "losetup -a | grep -q " +
                               t +
                               "\n"
                               "sleep 600." +
                               std::to_string(getpid()) +
                               " &\n"
                               "echo $! > /tmp/sleeper\n";
    vt::RunResult r = InSandbox(script);
    ASSERT_EQ(r.status, 0) << r.err;

    for (const std::string &p :
         {"/etc/" + t, "/tmp/" + t, "/" + t, "/mnt/" + t, "/tmp/" + t + ".img"})
        EXPECT_FALSE(vt::FileExists(p)) << p;
    EXPECT_EQ(vt::ReadFile("/proc/self/mountinfo"), mounts_before);
    EXPECT_TRUE(NoLoopMentions(t)) << HostLoops();
    // The background sleeper died with the sandbox.
    EXPECT_EQ(vt::RunProgram({"pgrep", "-x", "-f", "sleep 600." + std::to_string(getpid())}).out,
              "");
}

TEST_F(VelsSandbox, TheCommandsStatusIsTheSandboxs) {
    struct Case {
        const char *script;
        int status;
    } cases[] = {
        {"exit 0", 0}, {"exit 7", 7}, {"kill -9 $$", 128 + 9}, {"exec /no/such/tool", 127}};
    for (const Case &c : cases)
        EXPECT_EQ(InSandbox(c.script).status, c.status) << c.script;
}

TEST_F(VelsSandbox, InsideIsItsOwnSystem) {
    vt::RunResult r = InSandbox("echo ppid=$PPID; hostname; echo env=$VELS_SANDBOX; "
                                "test -e /.vels-sandbox && echo marker; pwd; "
                                "ls -A /tmp | wc -l; test -b /dev/loop255 && echo loops; "
                                "test -c /dev/null && echo null; test -S /dev/log && echo log");
    ASSERT_EQ(r.status, 0) << r.err;
    char host[256] = {};
    gethostname(host, sizeof(host) - 1);
    char cwd[4096] = {};
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    EXPECT_NE(std::string(host), "vels-sandbox");
    // A checkout under /tmp is carried into the fresh /tmp; nothing else is there.
    const std::string tmp_entries = std::string(VELS_SOURCE_DIR).rfind("/tmp/", 0) == 0 ? "1" : "0";
    EXPECT_EQ(r.out, std::string("ppid=1\nvels-sandbox\nenv=1\nmarker\n") + cwd + "\n" +
                         tmp_entries + "\nloops\nnull\nlog\n");
}

TEST_F(VelsSandbox, SystemDirectoriesAreOnTheSearchPath) {
    const std::string show = "echo \"$PATH\"";
    struct Case {
        const char *given;
        const char *expected;
    } cases[] = {
        {nullptr, "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"},
        {"/usr/bin:/bin", "/usr/bin:/bin:/usr/sbin:/sbin"},
        {"/sbin:/usr/sbin:/bin", "/sbin:/usr/sbin:/bin"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> argv = {"env", "-i"};
        if (c.given != nullptr)
            argv.push_back(std::string("PATH=") + c.given);
        for (const std::string &a : {kSandbox, std::string("--strict"), std::string("--"),
                                     std::string("/bin/sh"), std::string("-c"), show})
            argv.push_back(a);
        vt::RunResult r = vt::RunProgram(argv);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string(c.expected) + "\n") << (c.given ? c.given : "(none)");
    }
}

// Tests run from the project's trees wherever they are checked out, and cannot change them.
TEST_F(VelsSandbox, TheProjectsTreesAreThereReadOnly) {
    const std::string src = VELS_SOURCE_DIR, bin = VELS_BINARY_DIR;
    vt::RunResult r = InSandbox("test -f '" + src + "/CMakeLists.txt' && echo source; " +
                                "test -x '" + kSandbox + "' && echo build; " + "touch '" + bin +
                                "/vels-sandbox-probe' 2>/dev/null || echo read-only");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "source\nbuild\nread-only\n");
    EXPECT_FALSE(vt::FileExists(bin + "/vels-sandbox-probe"));
}

TEST_F(VelsSandbox, SyslogMessagesReachTheFile) {
    vt::RunResult r = InSandbox("logger -t updater 'main.cpp:12 hello'; "
                                "for i in $(seq 200); do "
                                "  grep -q hello /var/log/sandbox-syslog && break; sleep 0.01; "
                                "done; cat /var/log/sandbox-syslog");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("updater: main.cpp:12 hello\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.rfind("<13>", 0), 0u) << r.out;
}

TEST_F(VelsSandbox, ParallelSandboxesEachGetTheirOwnLoopDevice) {
    const std::string t = Token() + "-par";
    const std::string mounts_before = vt::ReadFile("/proc/self/mountinfo");
    const std::string script = "set -e; truncate -s 8M /tmp/" + t +
                               ".img; "
                               "mkfs.ext2 -q -F /tmp/" +
                               t +
                               ".img; mkdir /mnt/v; "
                               "mount -o loop /tmp/" +
                               t +
                               ".img /mnt/v; "
                               "echo $ID > /mnt/v/id; sleep 0.2; cat /mnt/v/id";
    std::vector<std::thread> threads;
    std::vector<vt::RunResult> results(15);
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, &script, i] {
            results[i] = InSandbox(script, {{"ID", std::to_string(i)}});
        });
    for (auto &th : threads)
        th.join();
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].status, 0) << results[i].err;
        EXPECT_EQ(results[i].out, std::to_string(i) + "\n"); // each sees its own image
    }
    EXPECT_EQ(vt::ReadFile("/proc/self/mountinfo"), mounts_before);
    EXPECT_TRUE(NoLoopMentions(t)) << HostLoops();
}

TEST_F(VelsSandbox, WithoutRootTheCommandRunsUnsandboxedWithTheReason) {
    vt::RunResult r =
        vt::RunProgram({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", kSandbox,
                        "--", "sh", "-c", "echo \"[$VELS_SANDBOX_UNAVAILABLE][$VELS_SANDBOX]\""});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[the appliance sandbox needs root][]\n");
}

} // namespace
