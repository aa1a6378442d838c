// Node and cluster status, the daemons' test, the status files and the enabled interfaces
// against real files.
#include <velsha/ha.h>
#include <velsha/ha_conf.h>

#include <vlibc/error.h>

#include "cluster/ha_fixture.h"
#include "support/files.h"
#include "support/sandbox.h"
#include "support/standins.h"
#include "support/syslog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vels::test;
using namespace vels::test::ha;

namespace {

// Lays out the files the HA library reads, calls its status, configuration and queue functions,
// and compares return codes, output buffers, log lines and the files left behind. Every test
// except the PATH one starts by requiring the sandbox, since the paths are the real system ones.
// DaemonsAlive writes the two pid files, and Cluster builds on it to describe a complete running
// pair, from which single tests then take pieces away. Table-driven tests reuse the same paths for
// each case, so a case must rewrite or unlink whatever an earlier one could have left.
const std::string kCorosyncPid = "/var/run/corosync.pid";
const std::string kPacemakerPid = "/var/run/pacemaker.pid";

// A pid that no process has any more.
int DeadPid() {
    // The child exits at once, which yields a pid that really was in use and now belongs to
    // nobody.
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    // Reaping is what makes the pid dead: until waitpid returns, the exited child is a zombie
    // whose pid still exists, and a probe for the process would still find it.
    waitpid(pid, nullptr, 0);
    return int(pid);
}

// The test's own pid plays a live daemon, because it surely exists while the library looks, and a
// reaped child's pid plays a dead one. Both files are rewritten on each call, so one call sets the
// state of the pair completely.
void DaemonsAlive(bool corosync, bool pacemaker) {
    WriteFile(kCorosyncPid, std::to_string(corosync ? getpid() : DeadPid()) + "\n");
    WriteFile(kPacemakerPid, std::to_string(pacemaker ? getpid() : DeadPid()) + "\n");
}

// A running cluster of nodeA (host0, this unit) and nodeB.
void Cluster(const std::string &statusFile, const std::string &host1 = "nodeB") {
    // The marker is enough to make HA count as running here; the tests for a stopped cluster
    // unlink it again after calling this helper.
    MarkRunning();
    MakeHostLock();
    DaemonsAlive(true, true);
    // The local name equals host0, so the local node resolves to host0 and the remote one to
    // host1. A test that wants the roles swapped, or a node outside the cluster, only has to
    // rewrite this file.
    WriteFile(kHostnameTmp, "nodeA\n");
    WriteConf({{"host0", "nodeA"}, {"host1", host1}});
    WriteFile(kNodeStatus, statusFile);
}

TEST(HANodeStatusGet, Words) {
    VELS_REQUIRE_SANDBOX();
    // Each word found in the text adds its own bit: UNCLEAN 0x02, ONLINE 0x04, OFFLINE 0x08,
    // STANDBY 0x10, ONFAIL 0x20, PENDING 0x40. So "OFFLINE UNCLEAN" is 0x08 | 0x02 = 0x0A, and all
    // six together give 0x7E. A word counts inside other letters too, as in "xxONLINExx", but
    // lower case does not. Text after a second colon still belongs to the status, which is why
    // "OFFLINE:ONLINE" gives 0x0C.
    const struct {
        const char *text;
        int bits;
    } cases[] = {
        {"ONLINE", 0x04},          {"ONLINE STANDBY", 0x14},
        {"OFFLINE UNCLEAN", 0x0A}, {"ONFAIL", 0x20},
        {"PENDING", 0x40},         {"xxONLINExx", 0x04},
        {"online", 0x00},          {"", 0x00},
        {"OFFLINE:ONLINE", 0x0C},  {"UNCLEAN ONLINE OFFLINE STANDBY ONFAIL PENDING", 0x7E},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(kNodeStatus, std::string("nodeA:") + c.text + "\n");
        EXPECT_EQ(HANodeStatusGet("nodeA"), c.bits);
    }
    // The last line of a node wins; names are exact; lines without a colon are passed over.
    WriteFile(kNodeStatus, "nodeA: ONLINE\nnodeA2: OFFLINE\nno colon ONFAIL\nnodeA: OFFLINE\n");
    // The bits of repeated lines are not merged: nodeA is ONLINE first and OFFLINE last, and the
    // result is 0x08, not 0x0C. The ONFAIL on the line without a colon must not leak in either.
    EXPECT_EQ(HANodeStatusGet("nodeA"), 0x08);
    EXPECT_EQ(HANodeStatusGet("nodeA2"), 0x08);
    // "node" is a prefix of both listed names and must match neither.
    EXPECT_EQ(HANodeStatusGet("node"), 0);
    EXPECT_EQ(HANodeStatusGet(nullptr), 0);
    // A missing file gives the same 0 as an unknown node, so only the log message tells the two
    // apart.
    unlink(kNodeStatus.c_str());
    EXPECT_EQ(HANodeStatusGet("nodeA"), 0);
    EXPECT_TRUE(SyslogContains("Failed to open /tmp/ha/ha_node_status: "));
}

TEST(HANodeCheck, States) {
    VELS_REQUIRE_SANDBOX();
    // ONFAIL outranks the other words and gives 7. Next comes OFFLINE: alone or with UNCLEAN it is
    // 6, with another word 5, so "OFFLINE ONLINE" (bits 0x0C) is 5. ONLINE alone is 3 and with an
    // extra word 4. Text with none of these three words is 0, even if it holds STANDBY.
    const struct {
        const char *text;
        int state;
    } cases[] = {
        {"ONLINE", 3},          {"ONLINE STANDBY", 4}, {"ONLINE UNCLEAN", 4},
        {"ONLINE PENDING", 4},  {"OFFLINE", 6},        {"OFFLINE UNCLEAN", 6},
        {"OFFLINE STANDBY", 5}, {"OFFLINE ONLINE", 5}, {"OFFLINE PENDING", 5},
        {"ONFAIL ONLINE", 7},   {"ONFAIL OFFLINE", 7}, {"STANDBY", 0},
        {"garbage", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Cluster(std::string("nodeA:") + c.text + "\nnodeB: ONLINE\n");
        // nodeA is both host0 and the local node, so the two ways of asking must agree. nodeB
        // stays ONLINE throughout, which shows that the words of one node do not colour the state
        // of the other.
        EXPECT_EQ(HANodeCheck(HA_NODE_HOST0), c.state);
        EXPECT_EQ(HANodeCheck(HA_NODE_LOCAL), c.state);
        EXPECT_EQ(HANodeCheck(HA_NODE_REMOTE), 3);
        EXPECT_EQ(HANodeCheck(HA_NODE_HOST1), 3);
    }
    // HA_NODE_NONE and a type outside the known ones both give 0, the same value as an unreadable
    // state.
    EXPECT_EQ(HANodeCheck(HA_NODE_NONE), 0);
    EXPECT_EQ(HANodeCheck(9), 0);
    // The message carries the resulting state next to the raw bits: state 3 came from 0x4, the
    // ONLINE bit alone.
    EXPECT_TRUE(SyslogContains("node:3. crmst:0x4"));
}

TEST(HANodeCheck, NotRunningUnknownAndEmptyHosts) {
    VELS_REQUIRE_SANDBOX();
    Cluster("nodeA: ONLINE\nnodeB: ONLINE\n");
    // The local node is neither configured host.
    WriteFile(kHostnameTmp, "nodeC\n");
    // nodeC matches neither host0 nor host1, so the library cannot tell which side is local, and
    // the remote side is unknown as well. Both give 0 although both configured nodes are ONLINE.
    EXPECT_EQ(HANodeCheck(HA_NODE_LOCAL), 0);
    EXPECT_EQ(HANodeCheck(HA_NODE_REMOTE), 0);
    EXPECT_TRUE(SyslogContains("Failed to check node 1"));
    // Naming this unit nodeB turns the roles round: the remote node is now host0, nodeA, which is
    // ONLINE and therefore 3.
    WriteFile(kHostnameTmp, "nodeB\n");
    EXPECT_EQ(HANodeCheck(HA_NODE_REMOTE), 3);
    WriteConf({{"host0", "nodeA"}, {"host1", ""}});
    // Removing the cache rules out an answer from a copy of the earlier configuration, in which
    // host1 was still nodeB.
    unlink(kCache.c_str());
    // A blank host name has a state of its own, 2, distinct from the 0 of a node whose status is
    // not known.
    EXPECT_EQ(HANodeCheck(HA_NODE_HOST1), 2);
    // One daemon down: the daemons' answer for every node type.
    DaemonsAlive(true, false);
    // Indexed by node type; slot 0 is only a filler because the loop starts at 1. The node-status
    // file still says ONLINE for both nodes, so these values show that it is not consulted once a
    // daemon is down.
    const int expected[] = {0, 1, 2, 1, 2};
    for (int t = 1; t <= 4; ++t)
        EXPECT_EQ(HANodeCheck(t), expected[t]) << t;
    unlink(kRunning.c_str());
    // With both daemons back, the missing running marker is the only thing left that can cause the
    // 1 and 2 below.
    DaemonsAlive(true, true);
    EXPECT_EQ(HANodeCheck(HA_NODE_HOST0), 1);
    EXPECT_EQ(HANodeCheck(HA_NODE_HOST1), 2);
}

TEST(HAIsCrmAlive, BothDaemons) {
    VELS_REQUIRE_SANDBOX();
    // The combined answer is 1 only when both daemons live. The log text is checked for the two
    // mixed cases, where it names which daemon is missing; a null log means that no message is
    // checked, not that none may appear.
    const struct {
        bool corosync, pacemaker;
        int alive;
        const char *log;
    } cases[] = {
        {true, true, 1, nullptr},
        {true, false, 0, "ERROR. corosync:1. pcmk:0."},
        {false, true, 0, "ERROR. corosync:0. pcmk:1."},
        {false, false, 0, nullptr},
    };
    for (const auto &c : cases) {
        DaemonsAlive(c.corosync, c.pacemaker);
        EXPECT_EQ(HAIsCorosyncAlive(), c.corosync ? 1 : 0);
        EXPECT_EQ(HAIsPacemakerAlive(), c.pacemaker ? 1 : 0);
        EXPECT_EQ(HAIsCrmAlive(), c.alive);
        if (c.log != nullptr) {
            EXPECT_TRUE(SyslogContains(c.log)) << c.log;
        }
    }
    // No pid file at all counts as a dead daemon, not as an error.
    unlink(kCorosyncPid.c_str());
    EXPECT_EQ(HAIsCorosyncAlive(), 0);
}

TEST(HAGetClusterStatus, Table) {
    VELS_REQUIRE_SANDBOX();
    // The binding answer follows from the cluster status: 1 and 2 give 1, 5 gives 0, and 3 and 4
    // give -1. A failed node on either side makes the cluster 3. A blank host1 gives 5 only while
    // host0 is ONLINE; with host0 OFFLINE the result is 2, so the state of host0 wins over the
    // missing peer. An empty status file is also 2, not a failure.
    const struct {
        const char *name;
        const char *status; // node-status file
        const char *host1;
        bool running;
        bool daemons;
        int cluster;
        int binding;
    } cases[] = {
        {"both online", "nodeA: ONLINE\nnodeB: ONLINE\n", "nodeB", true, true, 1, 1},
        {"one standby", "nodeA: ONLINE\nnodeB: ONLINE STANDBY\n", "nodeB", true, true, 2, 1},
        {"one offline", "nodeA: ONLINE\nnodeB: OFFLINE\n", "nodeB", true, true, 2, 1},
        {"one failed", "nodeA: ONLINE\nnodeB: ONFAIL\n", "nodeB", true, true, 3, -1},
        {"host0 failed", "nodeA: ONFAIL\nnodeB: ONLINE\n", "nodeB", true, true, 3, -1},
        {"no passive", "nodeA: ONLINE\n", "", true, true, 5, 0},
        {"no passive, offline", "nodeA: OFFLINE\n", "", true, true, 2, 1},
        {"not running", "nodeA: ONLINE\nnodeB: ONLINE\n", "nodeB", false, true, 4, -1},
        {"daemons down", "nodeA: ONLINE\nnodeB: ONLINE\n", "nodeB", true, false, 4, -1},
        {"unknown nodes", "", "nodeB", true, true, 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Cluster(c.status, c.host1);
        // host1 switches between nodeB and blank from case to case, so a cached configuration must
        // not survive into the next one.
        unlink(kCache.c_str());
        // Cluster has just set up the marker and both daemons, so a case expresses its fault by
        // taking something away. One dead daemon is enough: pacemaker stays alive here.
        if (!c.running)
            unlink(kRunning.c_str());
        if (!c.daemons)
            DaemonsAlive(false, true);
        EXPECT_EQ(HAGetClusterStatus(), c.cluster);
        EXPECT_EQ(HAIsBinding(), c.binding);
    }
}

TEST(HAGetBindingProgress, StatusFile) {
    VELS_REQUIRE_SANDBOX();
    // The key has to match as a whole: "UNBINDING" contains "BINDING" and must not answer for it.
    // The value has to be a complete number that fits an int, so "3x" and 99999999999 fail instead
    // of being cut to 3 or wrapped. Passive binding is 1 for 3 and -2 but 0 for 7, so a readable
    // value alone does not decide it.
    const struct {
        const char *content; // null: no file
        int result;
        int value;
        int passive; // HAIsPassiveBinding
    } cases[] = {
        {nullptr, -1, 0, 0},
        {"UNBINDING=\"2\"\n", -1, 0, 0},
        {"BINDING=\"3\"\n", 0, 3, 1},
        {"BINDING=\"7\"\n", 0, 7, 0},
        {"BINDING=\"-2\"\n", 0, -2, 1},
        {"BINDING=\"abc\"\n", -1, 0, 0},
        {"BINDING=\"3x\"\n", -1, 0, 0},
        {"BINDING=\"99999999999\"\n", -1, 0, 0},
        {"BINDING=\"\"\n", -1, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content ? c.content : "none");
        // The null case needs the file to be absent, and the other cases must not see the content
        // of the one before.
        unlink(kStatus.c_str());
        if (c.content)
            WriteFile(kStatus, c.content);
        // 42 is in no case an expected value, so a 0 after a failure proves that the call cleared
        // the output itself.
        int value = 42;
        EXPECT_EQ(HAGetBindingProgress(&value), c.result);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(HAIsPassiveBinding(), c.passive);
    }
    EXPECT_TRUE(SyslogContains("Failed to get binding progress [0x"));
    // Another user's status file is no status.
    WriteFile(kStatus, "BINDING=\"3\"\n");
    // The content is the same that gave 3 in the table; only the owner differs, so the -1 comes
    // from the ownership check.
    GiveAway(kStatus);
    int value;
    EXPECT_EQ(HAGetBindingProgress(&value), -1);
    // The separate marker file is enough for passive binding, even while the status file is
    // refused.
    WriteFile("/tmp/.ha_passive_is_binding", "");
    EXPECT_EQ(HAIsPassiveBinding(), 1);
}

TEST(HASetBindingProgress, BothCounters) {
    VELS_REQUIRE_SANDBOX();
    EXPECT_EQ(HASetBindingProgress(3), 0);
    EXPECT_EQ(HASetUnbindingProgress(-1), 0);
    // The two setters share one file, so the second must keep the line the first one wrote.
    EXPECT_EQ(ReadFile(kStatus), "BINDING=\"3\"\nUNBINDING=\"-1\"\n");
    int b, u;
    EXPECT_EQ(HAGetBindingProgress(&b), 0);
    EXPECT_EQ(HAGetUnbindingProgress(&u), 0);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(u, -1);
    // A link planted in /tmp is not written through.
    unlink(kStatus.c_str());
    // The target exists and could be written by root, so only a refusal to follow the link can
    // keep its content unchanged.
    WriteFile("/var/lib/target", "x\n");
    ASSERT_EQ(symlink("/var/lib/target", kStatus.c_str()), 0);
    EXPECT_EQ(HASetBindingProgress(5), -1);
    EXPECT_EQ(ReadFile("/var/lib/target"), "x\n");
    EXPECT_TRUE(SyslogContains("Failed to set binding progress [0x"));
}

TEST(HAIsClusterIp, AddressFiles) {
    VELS_REQUIRE_SANDBOX();
    // The blank second line is deliberate: an empty address must not match it, as the last case of
    // the table checks.
    WriteFile("/var/lib/ha/ip.local", "10.0.0.1\n\n");
    // Addresses may be padded with blanks and tabs, and a file may hold several of them, one per
    // line.
    WriteFile("/var/lib/ha/ip.remote", "  10.0.0.2 \t\n192.168.1.20\n");
    const struct {
        const char *address;
        int expected;
    } cases[] = {
        {"10.0.0.1", 1}, {"10.0.0.2", 1},    {"192.168.1.20", 1},
        {"10.0.0", 0},   {"192.168.1.2", 0}, {"", 0},
    };
    EXPECT_EQ(HAIsClusterIp("10.0.0.1"), 0); // HA not running
    MarkRunning();
    for (const auto &c : cases)
        EXPECT_EQ(HAIsClusterIp(c.address), c.expected) << c.address;
    EXPECT_EQ(HAIsClusterIp(nullptr), 0);
    // One absent file must not end the search: the address is still found in ip.remote.
    unlink("/var/lib/ha/ip.local");
    EXPECT_EQ(HAIsClusterIp("10.0.0.2"), 1);
}

TEST(HAGetEnabledIfs, PlainAndBond) {
    VELS_REQUIRE_SANDBOX();
    HAEnabledIf recs[HA_ENABLED_IF_COUNT];
    // The caller passes the number of records in its array, and a count one short of twelve is
    // refused outright instead of being filled partly.
    EXPECT_EQ(HAGetEnabledIfs(recs, 11), -1);
    EXPECT_EQ(HAGetEnabledIfs(nullptr, 12), -1);
    // Index 0 is enabled both as a plain and as a bond interface and yields two records. Index 1
    // is skipped because "True" is not "true". Index 2 has no address yet still yields a record,
    // with an empty ip and a log message. That makes three: eth0, bond0, eth2.
    WriteConf({{"ha_if_enabled0", "true"},
               {"ha_if0", "eth0"},
               {"ha_ip0", "10.0.0.1"},
               {"ha_netmask0", "255.0.0.0"},
               {"ha_bond_if_enabled0", "true"},
               {"ha_bond_if0", "bond0"},
               {"ha_bond_ip0", "10.1.0.1"},
               {"ha_bond_netmask0", "255.255.0.0"},
               {"ha_if_enabled1", "True"},
               {"ha_if1", "eth1"},
               {"ha_if_enabled2", "true"},
               {"ha_if2", "eth2"}});
    // The fill shows that the call itself writes the zero and the empty strings expected below,
    // including the name of the unused record after the last one.
    memset(recs, 'x', sizeof(recs));
    ASSERT_EQ(HAGetEnabledIfs(recs, 12), 3);
    EXPECT_STREQ(recs[0].name, "eth0");
    EXPECT_STREQ(recs[0].ip, "10.0.0.1");
    EXPECT_STREQ(recs[0].netmask, "255.0.0.0");
    EXPECT_EQ(recs[0].reserved, 0);
    EXPECT_STREQ(recs[1].name, "bond0");
    EXPECT_STREQ(recs[1].ip, "10.1.0.1");
    EXPECT_STREQ(recs[1].netmask, "255.255.0.0");
    EXPECT_STREQ(recs[2].name, "eth2");
    EXPECT_STREQ(recs[2].ip, "");
    EXPECT_STREQ(recs[3].name, "");
    EXPECT_TRUE(SyslogContains("Failed to get ip from conf. 2."));
    // Every interface enabled twice over: twelve records and not one more.
    std::vector<std::pair<std::string, std::string>> all;
    // This enables 24 interfaces for 12 records. Only the plain ones get a name.
    for (int i = 0; i < 12; ++i) {
        all.emplace_back("ha_if_enabled" + std::to_string(i), "true");
        all.emplace_back("ha_bond_if_enabled" + std::to_string(i), "true");
        all.emplace_back("ha_if" + std::to_string(i), "eth" + std::to_string(i));
    }
    WriteConf(all);
    unlink(kCache.c_str());
    // The guard lies directly behind the array, so a thirteenth record would overwrite its bytes.
    struct {
        HAEnabledIf recs[HA_ENABLED_IF_COUNT];
        char guard[64];
    } fenced;
    memset(fenced.guard, 'g', sizeof(fenced.guard));
    EXPECT_EQ(HAGetEnabledIfs(fenced.recs, 12), 12);
    EXPECT_EQ(std::string(fenced.guard, sizeof(fenced.guard)), std::string(64, 'g'));
    // Plain and bond records of an index follow each other, so index 5 fills records 10 and 11.
    // Record 10 is the plain eth5, and record 11 is its bond, for which no name was configured.
    EXPECT_STREQ(fenced.recs[11].name, "");
    EXPECT_STREQ(fenced.recs[10].name, "eth5");
}

TEST(HAFilePopFirstLine, Queue) {
    VELS_REQUIRE_SANDBOX();
    const std::string q = "/var/lib/ha/queue";
    // The last line has no line end, and the mode 0640 is there to show that taking a line keeps
    // the permissions of the file.
    WriteFile(q, "one\ntwo\nthree", 0640);
    char buf[64];
    ASSERT_EQ(HAFilePopFirstLine(buf, sizeof(buf), q.c_str()), 0);
    // The line is returned with its line end, so a caller has to strip it. Only a final line
    // without one comes back bare.
    EXPECT_STREQ(buf, "one\n");
    EXPECT_EQ(ReadFile(q), "two\nthree");
    struct stat st;
    ASSERT_EQ(stat(q.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(HAFilePopFirstLine(buf, sizeof(buf), q.c_str()), 0);
    ASSERT_EQ(HAFilePopFirstLine(buf, sizeof(buf), q.c_str()), 0);
    EXPECT_STREQ(buf, "three");
    EXPECT_EQ(ReadFile(q), "");
    // An empty queue is a success that leaves the buffer alone. The return value therefore does
    // not tell an empty queue from a line, and a caller must clear the buffer first to see the
    // difference.
    strcpy(buf, "untouched");
    ASSERT_EQ(HAFilePopFirstLine(buf, sizeof(buf), q.c_str()), 0);
    EXPECT_STREQ(buf, "untouched");
    // A line longer than the buffer is cut.
    WriteFile(q, "abcdefghij\nrest\n");
    // Five bytes hold four characters and the terminator, so "abcdefghij" comes back as "abcd".
    char small[5];
    ASSERT_EQ(HAFilePopFirstLine(small, sizeof(small), q.c_str()), 0);
    EXPECT_STREQ(small, "abcd");
    EXPECT_EQ(HAFilePopFirstLine(buf, sizeof(buf), "/var/lib/ha/missing"), -1);
    EXPECT_EQ(HAFilePopFirstLine(nullptr, 5, q.c_str()), -1);
    EXPECT_EQ(HAFilePopFirstLine(buf, 0, q.c_str()), -1);
    // No temporary file is left beside the queue.
    for (const std::string &name : ListDir("/var/lib/ha"))
        EXPECT_EQ(name.find("queue."), std::string::npos) << name;
}

TEST(HAFilePopFirstLine, TempFileRemovedOnFailure) {
    VELS_REQUIRE_SANDBOX();
    // A directory that cannot hold the temporary file: the queue stays as it was.
    MkdirP("/var/lib/roq");
    WriteFile("/var/lib/roq/queue", "a\nb\n");
    // Mode 0555 forbids new entries in the directory, but root is not bound by it, hence the
    // change of user below.
    ASSERT_EQ(chmod("/var/lib/roq", 0555), 0);
    // The change of user cannot be undone, so it happens in a child and the test process keeps its
    // rights for the checks that follow.
    pid_t pid = fork();
    if (pid == 0) {
        // Without the right to override permissions.
        if (setresuid(1000, 1000, 1000) != 0)
            _exit(10);
        char buf[8];
        _exit(HAFilePopFirstLine(buf, sizeof(buf), "/var/lib/roq/queue") == -1 &&
                      VLIBCErrGet() == ERR_OPEN_FAILED
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Status 0 means that the call failed and did so with ERR_OPEN_FAILED, 1 that one of the two
    // did not hold, and 10 that the child could not change its user.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile("/var/lib/roq/queue"), "a\nb\n");
    EXPECT_EQ(ListDir("/var/lib/roq"), std::vector<std::string>{"queue"});
}

// A file system too full for the rest of the queue: the queue stays whole and no temporary file
// is left beside it.
TEST(HAFilePopFirstLine, FullFileSystem) {
    VELS_REQUIRE_SANDBOX();
    MkdirP("/var/lib/tiny");
    // The sizes matter: the queue is 10007 bytes, three pages of 4 KiB, which leaves one of the
    // four free. The 10001 bytes that remain after the first line need three pages, so writing the
    // temporary file must run out of space.
    ASSERT_EQ(mount("tmpfs", "/var/lib/tiny", "tmpfs", 0, "size=16k"), 0);
    const std::string queue = "first\n" + std::string(10000, 'q') + "\n";
    WriteFile("/var/lib/tiny/queue", queue);
    char buf[16];
    EXPECT_EQ(HAFilePopFirstLine(buf, sizeof(buf), "/var/lib/tiny/queue"), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_WRITE_FAILED);
    EXPECT_EQ(ReadFile("/var/lib/tiny/queue"), queue);
    // This has to be looked at before the unmount, which takes the directory's content away.
    EXPECT_EQ(ListDir("/var/lib/tiny"), std::vector<std::string>{"queue"});
    umount("/var/lib/tiny");
}

TEST(HASetCrmEnv, Path) {
    const std::string sbin = "/var/packages/Pairmont/target/sbin";
    const std::string usrBin = "/var/packages/Pairmont/target/usr/bin";
    // The package directories go behind /usr/bin at the front, the old entries keep their order,
    // and /usr/local/bin comes last. Empty entries are dropped, which matters because an empty
    // PATH entry stands for the current directory: "/bin::/sbin:" contributes just "/bin:/sbin".
    // An unset and an empty PATH give the same result.
    const struct {
        const char *path; // null: unset
        std::string expected;
    } cases[] = {
        {"/bin", "/usr/bin:" + usrBin + ":" + sbin + ":/bin:/usr/local/bin"},
        {nullptr, "/usr/bin:" + usrBin + ":" + sbin + ":/usr/local/bin"},
        {"", "/usr/bin:" + usrBin + ":" + sbin + ":/usr/local/bin"},
        {"/bin::/sbin:", "/usr/bin:" + usrBin + ":" + sbin + ":/bin:/sbin:/usr/local/bin"},
        {":/bin", "/usr/bin:" + usrBin + ":" + sbin + ":/bin:/usr/local/bin"},
    };
    const char *saved = getenv("PATH");
    // The string is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::string keep = saved ? saved : "";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path ? c.path : "unset");
        if (c.path)
            setenv("PATH", c.path, 1);
        else
            unsetenv("PATH");
        ASSERT_EQ(HASetCrmEnv(), 0);
        EXPECT_EQ(std::string(getenv("PATH")), c.expected);
        EXPECT_STREQ(getenv("OCF_ROOT"), "/var/packages/Pairmont/target/lib/ocf/");
        // A second call adds nothing.
        ASSERT_EQ(HASetCrmEnv(), 0);
        EXPECT_EQ(std::string(getenv("PATH")), c.expected);
    }
    // This test changes the environment of the test process itself, so later tests would otherwise
    // run with the PATH of the last case.
    setenv("PATH", keep.c_str(), 1);
}

TEST(HAConfCleanRemote, BlanksThePeerOnly) {
    VELS_REQUIRE_SANDBOX();
    MakeHostLock();
    // The HA package ends the line of its host-name file: the local node is still "host0".
    WriteFile(kHostnameTmp, "nodeA\n");
    // The local name matches host0, so the keys numbered 1 belong to the peer. mac1_0 and mac1_11
    // stand for both ends of the interface range, and mac0_0 must survive.
    WriteConf({{"host0", "nodeA"},
               {"host1", "nodeB"},
               {"ip0", "10.0.0.1"},
               {"ip1", "10.0.0.2"},
               {"is_hybrid", "true"},
               {"mac0_0", "aa"},
               {"mac1_0", "bb"},
               {"mac1_11", "cc"}});
    ASSERT_EQ(HAConfCleanRemote(), 0);
    char buf[64];
    // Blanked keys stay readable: HAConfGet succeeds with an empty string. is_hybrid is the
    // exception, as it becomes "false" and not blank.
    const struct {
        int type;
        int index;
        const char *value;
    } after[] = {
        {HA_CONF_HOST0, 0, "nodeA"}, {HA_CONF_HOST1, 0, ""},          {HA_CONF_IP0, 0, "10.0.0.1"},
        {HA_CONF_IP1, 0, ""},        {HA_CONF_IS_HYBRID, 0, "false"}, {HA_CONF_MAC0, 0, "aa"},
        {HA_CONF_MAC1, 0, ""},       {HA_CONF_MAC1, 11, ""},
    };
    for (const auto &a : after) {
        ASSERT_EQ(HAConfGet(a.type, a.index, buf, sizeof(buf)), 0);
        EXPECT_STREQ(buf, a.value) << a.type << "/" << a.index;
    }
}

TEST(HAGetHostname, LocalAndRemote) {
    VELS_REQUIRE_SANDBOX();
    MakeHostLock();
    ASSERT_EQ(sethostname("sys.example", 11), 0);
    char buf[64];
    // One byte less than 64 is refused whatever the length of the name.
    EXPECT_EQ(HAGetHostname(buf, 63, 1), -1);
    // Without a running cluster both the local (1) and the remote (0) request fall back to the
    // system's own name, cut at its first dot.
    EXPECT_EQ(HAGetHostname(buf, 64, 1), 0);
    EXPECT_STREQ(buf, "sys");
    EXPECT_EQ(HAGetHostname(buf, 64, 0), 0);
    EXPECT_STREQ(buf, "sys");
    Cluster("");
    EXPECT_EQ(HAGetHostname(buf, 64, 1), 0);
    EXPECT_STREQ(buf, "nodeA");
    EXPECT_EQ(HAGetHostname(buf, 64, 0), 0);
    EXPECT_STREQ(buf, "nodeB");
    // This replaces the whole configuration, so host0 and host1 are gone from here on.
    WriteConf({{"ha_hostname", "cluster1"}});
    unlink(kCache.c_str());
    EXPECT_EQ(HAConfGetHAHostname(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "cluster1");
    // The read that follows must see the new name without the cache being removed by hand.
    EXPECT_EQ(HAConfSetHAHostname("cluster2"), 0);
    EXPECT_EQ(HAConfGetHAHostname(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "cluster2");
    EXPECT_EQ(HAConfSetHAHostname(nullptr), -1);
    EXPECT_EQ(HAGetHostDirection(), -1); // host0 is no longer configured
}

TEST(HAConfGetIfAttr, PlainAndBondKeys) {
    VELS_REQUIRE_SANDBOX();
    MarkRunning();
    WriteConf({{"ha_bond_ip2", "10.2.0.2"},
               {"ha_ip2", "10.0.0.2"},
               {"ha_bond_if3", "bond3"},
               {"ha_netmask1", "255.0.0.0"},
               {"ha_if_enabled0", "True"},
               {"ha_bond_netmask2", "255.255.0.0"},
               {"ha_bond_if_enabled2", "true"},
               {"ha_if_main", "eth0"},
               {"drbd_if", "eth1"}});
    // The kind of interface chooses the key and its number the ending: "bond2" reads ha_bond_ip2
    // and "eth2" reads ha_ip2. A leading "ovs_" or "ntb_" is ignored, so "ntb_eth1" reads
    // ha_netmask1. Lookups fail for an attribute out of range, an unknown kind, a name without a
    // number and a key that is not configured. The enabled attribute is handed out as written, so
    // "True" stays "True".
    const struct {
        int attribute;
        const char *ifName;
        const char *value; // null: fails
    } cases[] = {
        {HA_IF_ATTR_IP, "bond2", "10.2.0.2"},
        {HA_IF_ATTR_IP, "eth2", "10.0.0.2"},
        {HA_IF_ATTR_IP, "ovs_bond2", "10.2.0.2"},
        {HA_IF_ATTR_IP, "ovs_eth2", "10.0.0.2"},
        {HA_IF_ATTR_NAME, "bond3", "bond3"},
        {HA_IF_ATTR_NETMASK, "ntb_eth1", "255.0.0.0"},
        {HA_IF_ATTR_ENABLED, "eth0", "True"},
        {4, "eth2", nullptr},
        {-1, "eth2", nullptr},
        {HA_IF_ATTR_IP, "wlan2", nullptr},
        {HA_IF_ATTR_IP, "eth", nullptr},
        {HA_IF_ATTR_IP, "eth5", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.ifName) + "/" + std::to_string(c.attribute));
        char buf[32] = "";
        EXPECT_EQ(HAConfGetIfAttr(c.attribute, c.ifName, buf, sizeof(buf)), c.value ? 0 : -1);
        if (c.value) {
            EXPECT_STREQ(buf, c.value);
        }
    }
    char addr[20], mask[20];
    // Neither 0 nor 1, so the check below proves that the flag was written.
    int enabled = -1;
    ASSERT_EQ(HAConfGetIfAddr("bond2", addr, sizeof(addr), mask, sizeof(mask), &enabled), 0);
    EXPECT_STREQ(addr, "10.2.0.2");
    EXPECT_STREQ(mask, "255.255.0.0");
    EXPECT_EQ(enabled, 1);
    // "True" is not the enabled value; a missing netmask fails.
    WriteConf({{"ha_ip0", "10.0.0.9"}, {"ha_netmask0", "255.0.0.0"}, {"ha_if_enabled0", "True"}});
    unlink(kCache.c_str());
    ASSERT_EQ(HAConfGetIfAddr("eth0", addr, sizeof(addr), mask, sizeof(mask), &enabled), 0);
    EXPECT_EQ(enabled, 0);
    // No key for index 1 is left in this configuration, so the address is the first thing missing,
    // and the log names it.
    EXPECT_EQ(HAConfGetIfAddr("eth1", addr, sizeof(addr), mask, sizeof(mask), &enabled), -1);
    EXPECT_TRUE(SyslogContains("Failed to get ip from conf. [eth1] 1."));
    EXPECT_EQ(HAConfGetIfAddr("wlan0", addr, sizeof(addr), mask, sizeof(mask), &enabled), -1);
    EXPECT_TRUE(SyslogContains("Failed to parse interface wlan0"));
    char buf[16];
    WriteConf({{"ha_if_main", "eth0"}, {"drbd_if", "eth1"}});
    EXPECT_EQ(HAConfGetMainIf(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "eth0");
    EXPECT_EQ(HAConfGetHeartbeatIf(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "eth1");
    unlink(kRunning.c_str());
    EXPECT_EQ(HAConfGetMainIf(buf, sizeof(buf)), -1);
    // The buffer held "eth1" from the call before, so a failure also empties it.
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(HAConfGetIfAddr("eth0", addr, sizeof(addr), mask, sizeof(mask), &enabled), -1);
}

TEST(HAConfSetIf, WritesAndRestartsTheIpResource) {
    VELS_REQUIRE_SANDBOX();
    const std::string tool = "/var/packages/Pairmont/target/sbin/crm_resource";
    EXPECT_EQ(HAConfSetIf("eth2", "10.0.0.2", "255.0.0.0", 1), -1); // HA not running
    EXPECT_TRUE(SyslogContains("ha not runnign"));
    MarkRunning();
    InstallStandin("scripted", tool);
    WriteConf({{"lan_num", "4"}});
    ASSERT_EQ(HAConfSetIf("bond2", "10.2.0.2", "255.255.0.0", 1), 0);
    EXPECT_EQ(ReadFile(kConf), "lan_num=\"4\"\nha_bond_if2=\"bond2\"\nha_bond_ip2=\"10.2.0.2\"\n"
                               "ha_bond_netmask2=\"255.255.0.0\"\nha_bond_if_enabled2=\"true\"\n");
    // Switching an interface off stores the flag as "false" but not the address that was passed
    // along.
    ASSERT_EQ(HAConfSetIf("eth1", "10.0.0.1", "255.0.0.0", 0), 0);
    EXPECT_NE(ReadFile(kConf).find("ha_if_enabled1=\"false\"\n"), std::string::npos);
    EXPECT_EQ(ReadFile(kConf).find("ha_ip1"), std::string::npos);
    const auto calls = StandinCalls("crm_resource");
    // Each of the two successful calls restarted the resource once, the one that disables
    // included.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"--resource", "IPaddr2", "--restart"}));
    WriteFile("/tmp/standin-crm_resource.status", "* 1\n");
    EXPECT_EQ(HAConfSetIf("eth1", "10.0.0.1", "255.0.0.0", 0), -1);
    EXPECT_TRUE(SyslogContains("Failed to restart ip."));
    EXPECT_EQ(HAConfSetIf("wlan0", "10.0.0.1", "255.0.0.0", 0), -1);
    EXPECT_EQ(HAConfSetIf(nullptr, "10.0.0.1", "255.0.0.0", 0), -1);
}

TEST(HAGetIfOriginalMac, ConfOrKernel) {
    VELS_REQUIRE_SANDBOX();
    // A MAC address has 17 characters, so 18 bytes hold it with its terminator.
    char buf[18];
    WriteConf({{"ha_mac_1", "00:11:22:33:44:55"}});
    // Not running: the kernel is asked, and this sandbox has no such interface.
    EXPECT_EQ(HAGetIfOriginalMac(1, buf, sizeof(buf)), -1);
    EXPECT_TRUE(SyslogContains("HA is not running"));
    EXPECT_TRUE(SyslogContains("Failed to get original mac: ovs_eth1. "));
    MarkRunning();
    EXPECT_EQ(HAGetIfOriginalMac(1, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "00:11:22:33:44:55");
    // Only the twelve interfaces exist.
    for (int index : {12, -1, 4000000}) {
        EXPECT_EQ(HAGetIfOriginalMac(index, buf, sizeof(buf)), -1) << index;
    }
    // A bad index must be turned down before an interface name is built from it. 4294967295 is
    // what -1 becomes when printed as unsigned.
    EXPECT_FALSE(SyslogContains("ovs_eth12"));
    EXPECT_FALSE(SyslogContains("ovs_eth4294967295"));
    EXPECT_EQ(HAGetIfOriginalMac(1, nullptr, 18), -1);
}

} // namespace
