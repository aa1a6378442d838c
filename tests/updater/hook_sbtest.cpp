// The hooks on an appliance in the sandbox: the hook table against the running build, the key
// vault's re-keying on a real boot partition, the HA peer's preparation and the KPTI exchange
// with stand-ins for the HA package's tools.
#include "support/files.h"
#include "support/kernel.h"
#include "support/loopdev.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/standins.h"
#include "support/syslog.h"

#include "hooks/updt_hook_internal.h"
#include "velsvault_internal.h"

#include <updt/hook.h>
#include <velsvault/vault.h>

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vt = vels::test;

namespace {

// A tool stand-in whose output and status the test chooses even when the caller clears the
// environment: for its first argument A it prints /tmp/out-<name>A and exits with the number in
// /tmp/status-<name>A; a crm_node stand-in also writes the peer's answer to a KPTI request.
constexpr const char *kTool = R"sh(#!/bin/sh
name=$(basename "$0")
{
  printf '%s' "$name"
  for arg in "$@"; do printf '\t%s' "$arg"; done
  printf '\n'
} >>/tmp/standin-calls.log
if [ "$name" = crm_node ] && [ "$3" = --mesg ] && [ -r /tmp/peer-answer ]; then
  pid=$(printf '%s' "$4" | cut -b 9-16 | tr -d ' ')
  cp /tmp/peer-answer "/tmp/ha/ha.webapi.return.$pid"
fi
[ -r "/tmp/out-$name$1" ] && cat "/tmp/out-$name$1"
[ -r "/tmp/status-$name$1" ] && exit "$(cat "/tmp/status-$name$1")"
exit 0
)sh";

// The script finds its name with basename, so one text serves every tool and the install path
// decides which answer files and log name it uses. The same tool installed in two directories
// shares both.
void Tool(const std::string &path) {
    vt::WriteFile(path, kTool, 0755);
}

// Returns the calls of one tool in the order they were logged, each flattened to its arguments
// joined by single spaces: "--port=874" and "-ltsRcp" become "--port=874 -ltsRcp". The bounds
// between arguments are lost, so a message that holds spaces reads like several arguments. A call
// without arguments still counts, as an empty string.
std::vector<std::string> Calls(const std::string &name) {
    std::vector<std::string> out;
    for (const vt::StandinCall &c : vt::StandinCalls(name)) {
        std::string line;
        for (const std::string &a : c.args)
            line += (line.empty() ? "" : " ") + a;
        out.push_back(line);
    }
    return out;
}

// An empty build leaves a VERSION file that exists but has no buildnumber key, so the reader fails
// on the key and not on the file.
void Version(const std::string &build) {
    vt::WriteFile("/etc.defaults/VERSION",
                  build.empty() ? "productversion=\"7.2\"\n" : "buildnumber=\"" + build + "\"\n");
}

} // namespace

// The limits are inclusive: build 23722 still runs both hooks, 23723 drops the vault's, 25001
// drops both. A build that cannot be read counts as old, so both run. Whether a hook was reached
// is told from its version line in the log.
TEST(UPDTHookRunType, VersionedHooksRunUpToTheirBuild) {
    VELS_REQUIRE_SANDBOX();
    struct Case {
        const char *build;
        bool vault, kpti, unread;
    };
    // A build of 16 characters does not fit the reader's 16 bytes: it reads as none.
    // clang-format off
    const Case cases[] = {
        {"23722", true, true, false},
        {"23723", false, true, false},
        {"25001", false, false, false},
        {"", true, true, true},
        {"0000000000025001", true, true, true},
    };
    // clang-format on
    for (const Case &c : cases) {
        Version(c.build);
        // Emptied for each case, because a line logged by an earlier case would satisfy the checks
        // below.
        vt::WriteFile(vt::kSandboxSyslog, "");
        // No HA pair, no VM cluster: the only hook with work fails softly (no boot partition).
        EXPECT_EQ(UPDTHookRunType(UPDT_HOOK_TYPE_PRE), 0) << c.build;
        EXPECT_EQ(vt::SyslogContains("execute hook action for version: 23722"), c.vault) << c.build;
        EXPECT_EQ(vt::SyslogContains("execute hook action for version: 25000"), c.kpti) << c.build;
        EXPECT_EQ(vt::SyslogContains("Failed to get buildnum from /etc.defaults/VERSION"), c.unread)
            << c.build;
    }
    // Runs with the last case's unreadable build still in place; the post-update run succeeds all
    // the same.
    EXPECT_EQ(UPDTHookRunType(UPDT_HOOK_TYPE_POST), 0);
}

// Gives each test a device identity made of fabricated kernel values, a loop image as the boot
// partition, and four packages that each carry the library under two names. The tests reach the
// vault file through VaultOpen, which makes the partition visible at /tmp/bootmnt until
// VaultClose.
class VaultHook : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to come first: everything after it writes to absolute system paths such as /dev and
        // /var/packages.
        VELS_REQUIRE_SANDBOX();
        vt::FabricateProcSysKernel();
        vt::WriteKernelFile("vels_install_flag", "");
        // The vault depends on this serial: a test below changes nothing else after sealing, and
        // the load then fails.
        vt::WriteKernelFile("vels_serial", "1930PDN123456\n");
        vt::WriteKernelFile("vels_internal_netif_num", "1\n");
        vt::WriteKernelFile("vels_mac_addresses", "001132a1b2c3\n");
        boot_ = std::make_unique<vt::LoopImage>("/dev/velsboot2", 8, "ext2");
        for (const char *pkg : {"Docker", "Hypertane", "Postvane-Server", "SwiftlenServer"})
            for (const char *lib : {"libvelspki.so", "libvelspki.so.6"})
                vt::WriteFile(std::string("/var/packages/") + pkg + "/target/lib/" + lib, "lib");
    }
    // Seals plain under the legacy key on the boot partition, as the earlier release left it.
    void SealLegacy(const std::vector<unsigned char> &plain) {
        // The partition must be open before the file is written below, or the sealed bytes would
        // land in a plain directory instead of on the boot image. It is closed again at the end,
        // so that the hook under test has to open it by itself.
        ASSERT_TRUE(VaultOpen());
        vault::Key key;
        vault::Nonce nonce;
        ASSERT_TRUE(vault::LegacyKeyGet(key));
        ASSERT_TRUE(vault::NonceGet(nonce));
        // crypto_secretbox_easy writes the plain text's length plus a 16-byte authenticator, so
        // this buffer must hold at least plain.size() + 16 bytes. Both callers pass
        // VAULT_PLAIN_SIZE bytes.
        unsigned char sealed[VAULT_FILE_SIZE];
        crypto_secretbox_easy(sealed, plain.data(), plain.size(), nonce.data(), key.data());
        vt::WriteFile("/tmp/bootmnt/Sone.9",
                      std::string(reinterpret_cast<char *>(sealed), sizeof sealed), 0400);
        ASSERT_TRUE(VaultClose());
    }
    // A pointer, so that the image is made in SetUp after the sandbox check and not when the
    // fixture is constructed; it goes away with the fixture at the end of each test.
    std::unique_ptr<vt::LoopImage> boot_;
};

// The first run must keep the plain text while changing the key, and the second must recognise the
// new vault. The sealed bytes are kept between the two runs, because an equal plain text alone
// would not show that the second run left the file as it was.
TEST_F(VaultHook, LegacyVaultIsResealedAndTheSecondRunChangesNothing) {
    std::vector<unsigned char> plain(VAULT_PLAIN_SIZE, 0x42);
    SealLegacy(plain);
    EXPECT_EQ(UpdateVelsPKIVaultKey(), 0);
    // Re-keying also removes the versioned library name from every one of the four packages.
    for (const char *pkg : {"Docker", "Hypertane", "Postvane-Server", "SwiftlenServer"})
        EXPECT_FALSE(
            vt::FileExists(std::string("/var/packages/") + pkg + "/target/lib/libvelspki.so.6"));
    EXPECT_FALSE(vt::FileExists("/tmp/bootmnt/Sone.9")); // closed again
    ASSERT_TRUE(VaultOpen());
    const std::string resealed = vt::ReadFile("/tmp/bootmnt/Sone.9");
    std::vector<unsigned char> got(VAULT_PLAIN_SIZE);
    // Loads with the vault's own routine, not with the legacy key used for sealing, so success
    // shows that the resealed file opens in the normal way with its contents intact.
    EXPECT_TRUE(VaultLoad(got.data(), got.size()));
    EXPECT_EQ(got, plain);
    ASSERT_TRUE(VaultClose());

    EXPECT_EQ(UpdateVelsPKIVaultKey(), 0);
    EXPECT_TRUE(vt::SyslogContains("new vault, skip update"));
    // The file can be read only while the vault is open, so the comparison needs its own open and
    // close.
    ASSERT_TRUE(VaultOpen());
    EXPECT_EQ(vt::ReadFile("/tmp/bootmnt/Sone.9"), resealed);
    ASSERT_TRUE(VaultClose());
}

TEST_F(VaultHook, VaultOfAnotherDeviceIsLeftAlone) {
    SealLegacy(std::vector<unsigned char>(VAULT_PLAIN_SIZE, 0x42));
    // The order matters: the vault is sealed under the fixture's serial and the device changes
    // afterwards. With the serial changed first, the vault would belong to the new device and load
    // normally.
    vt::WriteKernelFile("vels_serial", "1930PDN999999\n");
    EXPECT_EQ(UpdateVelsPKIVaultKey(), -1);
    // The word in brackets names the step that failed: the partition opened, but its contents
    // could not be authenticated with this device's key.
    EXPECT_TRUE(vt::SyslogContains("UpdateVelsPKIVaultKey fail (load)"));
    EXPECT_TRUE(vt::FileExists("/var/packages/Docker/target/lib/libvelspki.so"));
}

// Uses no fixture, so no loop image stands at the boot partition's device. The hook stops at its
// first step, which the log names as "open" where a foreign vault gives "load".
TEST(UpdateVelsPKIVaultKey, FailsWithoutABootPartition) {
    VELS_REQUIRE_SANDBOX();
    vt::FabricateProcSysKernel();
    vt::WriteKernelFile("vels_install_flag", "");
    EXPECT_EQ(UpdateVelsPKIVaultKey(), -1);
    EXPECT_TRUE(vt::SyslogContains("UpdateVelsPKIVaultKey fail (open)"));
}

// Simulates a healthy pair in both package layouts: the new one under /var/packages/Pairmont and
// the legacy one under /usr/vels/velsha. Each holds the package's handler script, and the tools
// answer from files, so a test provokes a failure by replacing one answer.
class HaPeer : public ::testing::Test {
  protected:
    // Tests with a table of cases call this again to restore the defaults. It overwrites files but
    // deletes none, so a case must itself remove whatever it added beyond them.
    void SetUp() override {
        VELS_REQUIRE_SANDBOX();
        for (const char *t :
             {"/var/packages/Pairmont/target/sbin/velsha", "/usr/vels/velsha/sbin/velsha",
              "/usr/bin/rsync", "/bin/crm_node", "/usr/local/bin/velsha", "/usr/local/bin/crm_node",
              "/usr/bin/crm_node"})
            Tool(t);
        // The hook does not create this directory; without it the working copy fails, as one of
        // the directory cases below shows.
        vt::MkdirP("/tmp/ha");
        // The file name is the tool's name followed directly by its first argument, so this text
        // answers "velsha --status".
        vt::WriteFile("/tmp/out-velsha--status", "healthy\n");
        vt::WriteFile("/tmp/out-velsha--remote-name", "peer-node\n");
        vt::WriteFile("/tmp/out-velsha--remote-drbdip", "169.254.1.2\n");
        const std::string ais =
            vt::ReadFile(VELS_SOURCE_DIR "/tests/updater/fixtures/handle_ais.sh");
        vt::WriteFile("/var/packages/Pairmont/target/sbin/handle_ais.sh", ais, 0755);
        vt::WriteFile("/usr/vels/velsha/sbin/handle_ais.sh", ais, 0755);
    }
};

TEST_F(HaPeer, PatchesTheHandlerAndSendsItToThePeer) {
    EXPECT_EQ(updt::hook::PatchAisOnPeer(updt::hook::kHaNew, false), 0);
    // Compares the whole sequence, so an added, dropped or reordered call fails the test. The peer
    // is told over the web API here; the legacy layout uses crm_node for its message.
    EXPECT_EQ(Calls("velsha"),
              (std::vector<std::string>{"--status", "--remote-name", "--remote-drbdip",
                                        "--send-webapi-to-remote VELS.Core.Upgrade status 1"}));
    EXPECT_EQ(Calls("rsync"), (std::vector<std::string>{
                                  "--port=874 -ltsRcp "
                                  "--password-file=/var/packages/Pairmont/etc/confsync/rsync.pw "
                                  "/tmp/ha/handle_ais.sh root@169.254.1.2::velsha_root"}));
    const std::string work = vt::ReadFile("/tmp/ha/handle_ais.sh");
    // A marker that is absent gives npos, the largest possible position, so each of these
    // comparisons also fails when nothing was inserted.
    EXPECT_LT(work.find("[check patch_new]"), work.find("old check"));
    EXPECT_LT(work.find("[upg start for passive_vxo]"), work.find("old start"));
    EXPECT_EQ(work.find("[UPDT_PRE]"), std::string::npos);
    // The package's own script is untouched.
    EXPECT_EQ(vt::ReadFile("/var/packages/Pairmont/target/sbin/handle_ais.sh").find("patch_new"),
              std::string::npos);
}

TEST_F(HaPeer, LegacyLayoutSendsTheUpdatePreMessage) {
    EXPECT_EQ(updt::hook::PatchAisOnPeer(updt::hook::kHaOld, true), 0);
    EXPECT_EQ(Calls("crm_node"), (std::vector<std::string>{"--node=peer-node --mesg=UPDT_PRE"}));
    EXPECT_EQ(Calls("rsync").size(), 1u);
    const std::string work = vt::ReadFile("/tmp/ha/handle_ais.sh");
    EXPECT_LT(work.find("[UPDT_PRE]"), work.find("old struct"));
    // crm_node is called with --node=peer-node as its first argument, which makes this the file
    // its exit status comes from. The second run thus gets as far as the message, fails there and
    // returns -1.
    vt::WriteFile("/tmp/status-crm_node--node=peer-node", "1");
    EXPECT_EQ(updt::hook::PatchAisOnPeer(updt::hook::kHaOld, true), -1);
    EXPECT_TRUE(vt::SyslogContains("Failed to send ais to remote"));
}

// The status must equal "healthy" exactly: another case, one letter more or another word all skip
// the hook. A skip returns 0, so an unhealthy pair does not count as a failure of the hook.
TEST_F(HaPeer, StatusOtherThanHealthySkips) {
    for (const char *word : {"Healthy\n", "healthyy\n", "warning\n"}) {
        vt::WriteFile("/tmp/out-velsha--status", word);
        EXPECT_EQ(updt::hook::PatchAisOnPeer(updt::hook::kHaNew, false), 0) << word;
    }
    EXPECT_TRUE(Calls("rsync").empty());
    // The word is logged without its line end: "healthyy\n" appears as (healthyy).
    EXPECT_TRUE(vt::SyslogContains("HA is not healthy(healthyy), skip run pre hook"));
}

TEST_F(HaPeer, FailuresNameTheirStep) {
    struct Case {
        const char *file, *content, *message;
    };
    // Each case spoils one answer and leaves the rest good, so the hook gets exactly as far as
    // that step. An address made of a line end alone counts as empty. The last entry makes rsync
    // exit with 12, keyed by its first argument.
    const Case cases[] = {
        {"/tmp/out-velsha--status", "", "Failed to get HA status"},
        {"/tmp/out-velsha--remote-name", "", "Failed to get remote host name"},
        {"/tmp/out-velsha--remote-drbdip", "\n", "Failed to get remote drbd ip"},
        {"/tmp/status-rsync--port=874", "12",
         "Failed to sync the updated handle ais file to remote"},
    };
    for (const Case &c : cases) {
        // Puts back the answers that earlier cases spoiled; without this the second case would
        // still stop at the empty status.
        SetUp();
        vt::WriteFile(c.file, c.content);
        EXPECT_EQ(updt::hook::PatchAisOnPeer(updt::hook::kHaNew, false), -1) << c.message;
        EXPECT_TRUE(vt::SyslogContains(c.message)) << c.message;
        unlink(c.file);
        // SetUp has no default for this status file and would leave it in place, so it is removed
        // here.
        unlink("/tmp/status-rsync--port=874");
    }
}

// A label the insertion's pattern does not match (padded, or not padded, unlike the package's
// own) inserts nothing: the hook fails before the unpatched script reaches the peer.
TEST_F(HaPeer, InsertionThatInsertsNothingFailsTheHook) {
    struct Case {
        const char *what;
        bool legacy;
        const char *label, *replacement;
    };
    // The shell reads a label the same with or without spaces before the bracket, so each altered
    // script remains valid. Only the text that sed searches for is different, and sed itself
    // reports success when a pattern matches nothing.
    const Case cases[] = {
        {"legacy, padded STRUCT", true, "STRUCT)", "STRUCT  )"},
        {"padded P_CHKREQ", false, "P_CHKREQ)", "P_CHKREQ  )"},
        {"unpadded START", false, "START   )", "START)"},
    };
    const std::string fixture =
        vt::ReadFile(VELS_SOURCE_DIR "/tests/updater/fixtures/handle_ais.sh");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // The log would otherwise carry calls over from one case to the next, and the checks for
        // no calls need it empty.
        unlink("/tmp/standin-calls.log");
        std::string ais = fixture;
        // The label must occur in the fixture: with npos as the position, replace throws and the
        // test ends there. Only the first occurrence is changed.
        ais.replace(ais.find(c.label), strlen(c.label), c.replacement);
        // Alters the script of the one layout this case patches, after SetUp has written the
        // unaltered fixture to both.
        vt::WriteFile(c.legacy ? "/usr/vels/velsha/sbin/handle_ais.sh"
                               : "/var/packages/Pairmont/target/sbin/handle_ais.sh",
                      ais, 0755);
        EXPECT_EQ(updt::hook::PatchAisOnPeer(c.legacy ? updt::hook::kHaOld : updt::hook::kHaNew,
                                             c.legacy),
                  -1);
        EXPECT_TRUE(vt::SyslogContains("Failed to sed file: /tmp/ha/handle_ais.sh"));
        EXPECT_TRUE(Calls("rsync").empty());
        EXPECT_TRUE(Calls("crm_node").empty());
    }
}

// The working copy is made fresh: a link planted at its name is replaced, not written through.
TEST_F(HaPeer, WorkingCopyDoesNotFollowAPlantedLink) {
    vt::WriteFile("/etc/victim", "keep");
    ASSERT_EQ(symlink("/etc/victim", "/tmp/ha/handle_ais.sh"), 0);
    EXPECT_EQ(updt::hook::PatchAisOnPeer(updt::hook::kHaNew, false), 0);
    EXPECT_EQ(vt::ReadFile("/etc/victim"), "keep");
    // lstat, not stat: a link still standing at the name would be reported as a link, where stat
    // would follow it and report a regular file.
    struct stat st {};
    ASSERT_EQ(lstat("/tmp/ha/handle_ais.sh", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(vt::ReadFile("/tmp/ha/handle_ais.sh").find("[check patch_new]"), std::string::npos);
}

// The copy's directory must be root's and writable by nobody else; a link is not followed.
TEST_F(HaPeer, WorkingDirectoryOfAnotherUserFailsTheHook) {
    struct Case {
        const char *what;
        // Breaks the directory that SetUp has just made good. A plain function pointer is enough
        // because the lambdas capture nothing.
        void (*make)();
    };
    // The first case has the sticky bit set, as /tmp itself has, and is refused all the same:
    // write permission for others is what counts. The link case points to a directory that would
    // pass by itself, so its refusal is due to the link.
    const Case cases[] = {
        {"writable by all", [] { ASSERT_EQ(chmod("/tmp/ha", 01777), 0); }},
        {"writable by its group", [] { ASSERT_EQ(chmod("/tmp/ha", 0775), 0); }},
        {"another user's", [] { ASSERT_EQ(chown("/tmp/ha", 1000, 1000), 0); }},
        {"a link to a directory of root's",
         [] {
             vt::MkdirP("/var/lib/hawork");
             ASSERT_EQ(rmdir("/tmp/ha"), 0);
             ASSERT_EQ(symlink("/var/lib/hawork", "/tmp/ha"), 0);
         }},
        {"missing", [] { ASSERT_EQ(rmdir("/tmp/ha"), 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have left a link or a directory: unlink removes the one, rmdir the
        // other, and the call that does not fit just fails. rmdir needs the directory empty, which
        // holds because the hook fails before it makes a copy. SetUp then starts without the
        // earlier mode or owner.
        unlink("/tmp/ha");
        rmdir("/tmp/ha");
        SetUp();
        unlink("/tmp/standin-calls.log");
        c.make();
        EXPECT_EQ(updt::hook::PatchAisOnPeer(updt::hook::kHaNew, false), -1);
        EXPECT_TRUE(vt::SyslogContains("Failed to recover file: /tmp/ha/handle_ais.sh"));
        // Shows that nothing was written through the link into the directory behind it.
        EXPECT_FALSE(vt::FileExists("/var/lib/hawork/handle_ais.sh"));
        EXPECT_TRUE(Calls("rsync").empty());
    }
}

class Kpti : public HaPeer {
  protected:
    void SetUp() override {
        HaPeer::SetUp();
        vt::WriteFile("/var/packages/Pairmont/INFO", "version=\"2.1-0600\"\n");
        vt::WriteFile("/tmp/out-velsha--remote-name", "peer-node\n");
        polls_ = 0;
        // Replaces the wait between two looks by a counter, so a timeout is tested without waiting
        // and the number of waits can be checked.
        updt::hook::PollSleep = [](unsigned) { polls_++; };
    }
    // Static because the lambda above captures nothing and so has no object to count in; SetUp
    // therefore has to reset it for every test.
    static inline int polls_ = 0;
};

TEST_F(Kpti, PeerConfirmsWithABooleanTrue) {
    vt::WriteFile("/tmp/peer-answer", "{\"success\": true}");
    EXPECT_EQ(UPDTHASetRemoteKPTI(true), 1);
    const std::vector<std::string> calls = Calls("crm_node");
    ASSERT_EQ(calls.size(), 1u);
    char want[512];
    snprintf(want, sizeof want,
             "--node peer-node --mesg API_REQ %8d--exec api=VELS.Core.Hardware.SpectreMeltdown "
             "method=set version=1 enable_spectre_meltdown_mitigation=true",
             static_cast<int>(getpid()));
    EXPECT_EQ(calls[0], want);
}

TEST_F(Kpti, PeerNameWithoutALineEndStaysWhole) {
    // The fixture's name ends with a line end. Cutting the last character without looking at it
    // would turn this one into "peer-nod".
    vt::WriteFile("/tmp/out-velsha--remote-name", "peer-node");
    vt::WriteFile("/tmp/peer-answer", "{\"success\": true}");
    EXPECT_EQ(UPDTHASetRemoteKPTI(false), 1);
    ASSERT_EQ(Calls("crm_node").size(), 1u);
    EXPECT_EQ(Calls("crm_node")[0].rfind("--node peer-node --mesg ", 0), 0u);
}

TEST_F(Kpti, AnythingButTrueIsAFailure) {
    // The answer must be an object whose success is the boolean true: the number 1, an array
    // holding true and text that is not JSON all fail. This function returns 1 for success and 0
    // for failure, unlike the hooks, which return 0 for success.
    for (const char *answer : {"{\"success\": 1}", "{\"success\": false}", "[true]", "garbage"}) {
        vt::WriteFile("/tmp/peer-answer", answer);
        EXPECT_EQ(UPDTHASetRemoteKPTI(false), 0) << answer;
    }
    EXPECT_TRUE(vt::SyslogContains("WebAPI failure: /tmp/ha/ha.webapi.return."));
}

TEST_F(Kpti, NoAnswerAfterFortyTwoLooks) {
    // An answer left from before the request is not the peer's.
    char stale[64];
    // The return file is named after the calling process, here the test itself, so this is exactly
    // the name the request will wait for. If the old file were accepted, the result would be 1
    // without a single wait.
    snprintf(stale, sizeof stale, "/tmp/ha/ha.webapi.return.%d", static_cast<int>(getpid()));
    vt::WriteFile(stale, "{\"success\": true}");
    EXPECT_EQ(UPDTHASetRemoteKPTI(true), 0);
    // 42 looks have 41 waits between them; there is none after the last look.
    EXPECT_EQ(polls_, 41);
    EXPECT_TRUE(vt::SyslogContains(std::string("No response: ") + stale));
}

TEST_F(Kpti, NoPeerName) {
    // No output and a bare line end are both no name, and the two cases together must log both
    // messages below. Either way the function gives up before it calls crm_node.
    for (const char *name : {"", "\n"}) {
        vt::WriteFile("/tmp/out-velsha--remote-name", name);
        EXPECT_EQ(UPDTHASetRemoteKPTI(true), 0);
    }
    EXPECT_TRUE(vt::SyslogContains("Failed to get remote host name"));
    EXPECT_TRUE(vt::SyslogContains("Failed to get remote hostname"));
    EXPECT_TRUE(Calls("crm_node").empty());
}

// The VM cluster's prepare decides the pre-update hook's result, as it decides the road's ending.
TEST(UPDTHookVQXPrepare, PrepareResultsBecomeTheUpdatersCodes) {
    VELS_REQUIRE_SANDBOX();
    // Each case is set up purely by which files exist: the compatibility record, the upgrading
    // mark and the prepare program.
    struct Case {
        const char *name;
        bool incompatible, upgrading;
        int prepareStatus; // -1: no prepare program
        int result;
    };
    // Prepare's status 2 becomes 56 and 3 becomes 58; another failure, here 9, and a missing
    // program both become 57. A compatible cluster, or one already marked as upgrading, gives 0.
    const Case cases[] = {
        {"compatible", false, false, 0, 0}, {"already upgrading", true, true, 0, 0},
        {"status 2", true, false, 2, 56},   {"status 3", true, false, 3, 58},
        {"status 9", true, false, 9, 57},   {"no prepare program", true, false, -1, 57},
    };
    for (const Case &c : cases) {
        // Since a case is told by the presence of files, those of the previous case must go, or
        // its record or upgrading mark would decide this one too.
        vt::RunProgram({"rm", "-rf", "/usr/vels/etc/vqx",
                        "/tmp/vqx.compatibility.record.overwrite.qc",
                        "/usr/vels/bin/velsvqxupgradeprepare", "/var/packages/Hypertane"});
        vt::WriteSettings("/etc.defaults/VERSION",
                          {{"buildnumber", "42000"}, {"smallfixnumber", "0"}});
        vt::WriteSettings("/usr/vels/etc/vqx/vqxinfo.conf", {{"runvqx", "yes"}});
        // The record asks for 50000 while the running build is 42000, which makes the cluster
        // incompatible. Without the record the case stays compatible.
        if (c.incompatible)
            vt::WriteSettings("/tmp/vqx.compatibility.record.overwrite.qc",
                              {{"vernum_compatible", "50000"}, {"critnum_compatible", "0"}});
        if (c.upgrading)
            vt::WriteFile("/usr/vels/etc/vqx/incompatible.upgrading", "");
        vt::InstallStandin("scripted", "/var/packages/Hypertane/target/bin/velsvqxtool");
        vt::WriteFile("/tmp/standin-velsvqxtool.status", "--cluster-size 3\n");
        vt::InstallStandin("scripted", "/var/packages/Hypertane/target/bin/velsvqxguest");
        if (c.prepareStatus >= 0) {
            vt::InstallStandin("scripted", "/usr/vels/bin/velsvqxupgradeprepare");
            vt::WriteFile("/tmp/standin-velsvqxupgradeprepare.status",
                          "* " + std::to_string(c.prepareStatus) + "\n");
        } else {
            unlink("/var/packages/Hypertane/target/bin/velsvqxtool");
        }
        EXPECT_EQ(UPDTHookVQXPrepare(), c.result) << c.name;
    }
}

// The check-patch branch as the peer's handler runs it for a P_CHKREQ message: stand-ins for
// the web API, the upgrade tool and the message channel; the answer the requester gets back is
// kept by the crm_node stand-in.
class CheckPatchBranch : public ::testing::Test {
  protected:
    void SetUp() override {
        VELS_REQUIRE_SANDBOX();
        vt::MkdirP("/tmp/ha");
        vt::MkdirP("/run");
        vt::WriteFile("/usr/vels/bin/velswebapi",
                      "#!/bin/sh\nprintf '%s\\n' \"$*\" >>/tmp/webapi-calls\n"
                      "cat /tmp/webapi-answer\n",
                      0755);
        vt::WriteFile("/usr/vels/sbin/velsupgrade",
                      "#!/bin/sh\nprintf '%s\\n' \"$*\" >>/tmp/upgrade-calls\n"
                      "cat /tmp/server.pat.size >/tmp/size-seen\n"
                      "case \"$2\" in /run/*) exit \"$(cat /tmp/status-run)\" ;; esac\n"
                      "exit \"$(cat /tmp/status-first)\"\n",
                      0755);
        vt::WriteFile("/usr/bin/crm_node",
                      "#!/bin/sh\nprintf '%s\\n' \"$*\" >>/tmp/crm-calls\n"
                      "cp \"${2#--mesg=-fIlE-:}\" /tmp/verdict\n",
                      0755);
        const std::string script = "/tmp/ha/handle_ais.sh";
        vt::WriteFile(script,
                      vt::ReadFile(VELS_SOURCE_DIR "/tests/updater/fixtures/handle_ais.sh"));
        ASSERT_EQ(vt::RunProgram({"/bin/sed", "-i", updt::hook::SedCheckPatch(), script}).status,
                  0);
    }
    // Sends the request for path and returns the verdict file the requester got back.
    std::string Request(const std::string &path) {
        char msg[512];
        snprintf(msg, sizeof msg, "P_CHKREQ%8d%s", 4242, path.c_str());
        vt::WriteFile("/tmp/ha/msg", msg);
        vt::RunResult r = vt::RunProgram({"/bin/sh", "/tmp/ha/handle_ais.sh", "/tmp/ha/msg"},
                                         {{"PATH", "/usr/bin:/bin"}});
        EXPECT_EQ(r.status, 0) << r.err;
        // The branch answers in the background; its last step removes the message.
        for (int i = 0; i < 200 && vt::FileExists("/tmp/ha/msg"); i++)
            usleep(50000);
        EXPECT_FALSE(vt::FileExists("/tmp/ha/msg"));
        return vt::FileExists("/tmp/verdict") ? vt::ReadFile("/tmp/verdict") : "";
    }
    // A log that was never written reads as empty, so "not called" can be compared like any other
    // list of calls.
    static std::string Lines(const char *path) {
        return vt::FileExists(path) ? vt::ReadFile(path) : "";
    }
};

TEST_F(CheckPatchBranch, VerdictOfTheCheck) {
    const std::string allowed = R"({"success":true,"data":{"allow_upgrade":true}})";
    const std::string refused = R"({"success":true,"data":{"allow_upgrade":false}})";
    const std::string noSpace =
        R"({"success":false,"data":{"allow_upgrade":false},"error":"no enough volume space"})";
    struct Case {
        const char *name;
        std::string answer;
        const char *first, *run; // the upgrade tool's status on the patch, then on /run's copy
        const char *product;
        const char *code;
        const char *left; // where the patch is afterwards ("" deleted)
        const char *size; // the size the tool saw ("" never called)
        const char *upgradeCalls;
    };
    // Codes in the verdict: 0 passed, 1 not allowed, 2 no room, 3 the upgrade tool failed on both
    // attempts. A patch that passes stays where it passed, in / or in /run; with any other code it
    // is deleted. The two refusals by the web API never reach the upgrade tool, so it sees no
    // size.
    const Case cases[] = {
        {"allowed", allowed, "0", "0", "7.2", "0", "/upd@te.pat", "500\n",
         "--check-pat /upd@te.pat\n"},
        {"6.2.2 counts it whole", allowed, "0", "0", "6.2.2", "0", "/upd@te.pat", "1000\n",
         "--check-pat /upd@te.pat\n"},
        {"passes from /run", allowed, "1", "0", "7.2", "0", "/run/upd@te.pat", "500\n",
         "--check-pat /upd@te.pat\n--check-pat /run/upd@te.pat\n"},
        {"fails twice", allowed, "1", "1", "7.2", "3", "", "500\n",
         "--check-pat /upd@te.pat\n--check-pat /run/upd@te.pat\n"},
        {"no room", noSpace, "0", "0", "7.2", "2", "", "", ""},
        {"not allowed", refused, "0", "0", "7.2", "1", "", "", ""},
    };
    for (const Case &c : cases) {
        vt::RunProgram({"rm", "-f", "/tmp/verdict", "/tmp/upgrade-calls", "/tmp/webapi-calls",
                        "/tmp/size-seen", "/tmp/crm-calls", "/run/upd@te.pat"});
        vt::WriteFile("/etc.defaults/VERSION",
                      std::string("productversion=\"") + c.product + "\"\n");
        // 1000 bytes make the size rule visible: half of it, 500, is expected on 7.2 and the whole
        // 1000 on 6.2.2.
        vt::WriteFile("/upd@te.pat", std::string(1000, 'p'));
        vt::WriteFile("/tmp/webapi-answer", c.answer);
        vt::WriteFile("/tmp/status-first", c.first);
        vt::WriteFile("/tmp/status-run", c.run);
        // A link planted where the size goes is replaced, never written through.
        vt::WriteFile("/tmp/victim", "keep");
        unlink("/tmp/server.pat.size");
        ASSERT_EQ(symlink("/tmp/victim", "/tmp/server.pat.size"), 0);

        EXPECT_EQ(Request("/upd@te.pat"), std::string("P_CHKRES\n4242\n") + c.code) << c.name;
        // A failed check is made once more on the patch moved to /run.
        std::string asked;
        // The web API is asked again along with the second attempt. One call is expected only if
        // the first attempt passed, that is code 0 with a first status of 0. "Passes from /run"
        // also ends with 0 but needs two, and so do the refusals.
        for (int i = std::string(c.code) == "0" && std::string(c.first) == "0" ? 1 : 2; i > 0; i--)
            asked += "--exec api=VELS.Core.Upgrade method=status\n";
        EXPECT_EQ(Lines("/tmp/webapi-calls"), asked) << c.name;
        EXPECT_EQ(Lines("/tmp/upgrade-calls"), c.upgradeCalls) << c.name;
        EXPECT_EQ(Lines("/tmp/size-seen"), c.size) << c.name;
        // An empty left matches neither path, so the patch must then be gone from both places.
        for (const char *p : {"/upd@te.pat", "/run/upd@te.pat"})
            EXPECT_EQ(vt::FileExists(p), std::string(c.left) == p) << c.name << " " << p;
        EXPECT_EQ(vt::ReadFile("/tmp/victim"), "keep") << c.name;
        EXPECT_FALSE(vt::FileExists("/tmp/server.pat.size")) << c.name;
        const std::string crm = Lines("/tmp/crm-calls");
        // Only the start of the name is compared, since what follows the last dot is not fixed.
        EXPECT_EQ(crm.rfind("--node=peer --mesg=-fIlE-:/tmp/ha/.ha.patch.check.", 0), 0u) << crm;
        EXPECT_TRUE(vt::ListDir("/tmp/ha").size() == 1u) << c.name; // only the handler is left
    }
}

// A name from the peer that is not a plain file of the root directory is refused unseen.
TEST_F(CheckPatchBranch, PatchNamesOutsideTheRootDirectoryAreRefused) {
    vt::WriteFile("/tmp/webapi-answer", R"({"data":{"allow_upgrade":true}})");
    // The web API would allow these names and the upgrade tool would fail twice, which gives code
    // 3, as in the table above. The 1 expected below therefore shows that the name itself was
    // refused.
    vt::WriteFile("/tmp/status-first", "1");
    vt::WriteFile("/tmp/status-run", "1");
    vt::WriteFile("/a/upd@te.pat", "p");
    vt::WriteFile("/upd@te.pat", "p");
    vt::WriteFile("/etc/patch.pat", "p");
    // Covers a subdirectory, steps through . and .., a name without the leading slash, and
    // characters the shell would act on: a semicolon, both forms of command substitution, a blank
    // and a wildcard.
    for (const char *path : {"/a/upd@te.pat", "/..", "/../etc/patch.pat", "/./upd@te.pat",
                             "upd@te.pat", "/upd@te.pat;touch /tmp/pwned", "/$(touch /tmp/pwned)",
                             "/`touch /tmp/pwned`", "/upd@te.pat /etc/patch.pat", "/*.pat"}) {
        // Without this a request that got no answer would read the verdict of the name before it.
        unlink("/tmp/verdict");
        EXPECT_EQ(Request(path), "P_CHKRES\n4242\n1") << path;
    }
    EXPECT_EQ(Lines("/tmp/webapi-calls"), "");
    EXPECT_EQ(Lines("/tmp/upgrade-calls"), "");
    EXPECT_FALSE(vt::FileExists("/tmp/pwned"));
    // A name refused in this way leaves the files alone, whereas a patch refused by the check is
    // deleted.
    for (const char *p : {"/a/upd@te.pat", "/upd@te.pat", "/etc/patch.pat"})
        EXPECT_TRUE(vt::FileExists(p)) << p;
}

// A hard pre-update hook that fails stops the run with its result: the VM cluster refusing.
TEST(UPDTHookRunType, HardHookFailureStopsThePreUpdateRun) {
    VELS_REQUIRE_SANDBOX();
    // Build 42000 is past the limits of both versioned hooks, 23722 and 25000, so the failure must
    // come from the hook of version 0.
    vt::WriteSettings("/etc.defaults/VERSION", {{"buildnumber", "42000"}, {"smallfixnumber", "0"}});
    vt::WriteSettings("/usr/vels/etc/vqx/vqxinfo.conf", {{"runvqx", "yes"}});
    vt::WriteSettings("/tmp/vqx.compatibility.record.overwrite.qc",
                      {{"vernum_compatible", "50000"}, {"critnum_compatible", "0"}});
    vt::InstallStandin("scripted", "/var/packages/Hypertane/target/bin/velsvqxtool");
    vt::WriteFile("/tmp/standin-velsvqxtool.status", "--cluster-size 3\n");
    vt::InstallStandin("scripted", "/var/packages/Hypertane/target/bin/velsvqxguest");
    vt::InstallStandin("scripted", "/usr/vels/bin/velsvqxupgradeprepare");
    vt::WriteFile("/tmp/standin-velsvqxupgradeprepare.status", "* 2\n");
    // Prepare ends with 2, the VM cluster's hook turns that into 56, and the run hands the number
    // on unchanged. A soft hook's failure, such as the vault's in the first test, would leave the
    // result at 0.
    EXPECT_EQ(UPDTHookRunType(UPDT_HOOK_TYPE_PRE), 56);
    EXPECT_TRUE(vt::SyslogContains("upgrade flow is interruptted by hard type pre-hook, err=56"));
    // Version 0 runs without the version message.
    EXPECT_FALSE(vt::SyslogContains("execute hook action for version: 0"));
    EXPECT_TRUE(vt::SyslogContains("failed to execute action: 0"));
}

// The post-update run reports a failed rollback and still succeeds.
TEST(UPDTHookVQXRollback, FailedRollbackIsReportedAndThePostRunSucceeds) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings("/etc.defaults/VERSION", {{"buildnumber", "42000"}});
    // Without a running VM cluster there is nothing to roll back, so the missing tool does not
    // matter and the result is 0.
    vt::WriteSettings("/usr/vels/etc/vqx/vqxinfo.conf", {{"runvqx", "no"}});
    EXPECT_EQ(UPDTHookVQXRollback(), 0);
    vt::WriteSettings("/usr/vels/etc/vqx/vqxinfo.conf", {{"runvqx", "yes"}});
    EXPECT_EQ(UPDTHookVQXRollback(), -1); // no tool to roll back with
    EXPECT_TRUE(vt::SyslogContains("Failed to rollback upgrade prepare, ret: -1"));
    EXPECT_EQ(UPDTHookRunType(UPDT_HOOK_TYPE_POST), 0);
    // The hook's -1 is logged as its low byte, 255.
    EXPECT_TRUE(vt::SyslogContains("post-hook of version 0 failed, err=255"));
    EXPECT_TRUE(vt::SyslogContains("failed to execute action: 0"));
    vt::InstallStandin("scripted", "/var/packages/Hypertane/target/bin/velsvqxtool");
    EXPECT_EQ(UPDTHookVQXRollback(), 0);
    // Exactly one call is expected: the attempts before it ran while no tool was installed and so
    // left nothing in the log.
    EXPECT_EQ(Calls("velsvqxtool"), (std::vector<std::string>{"--vxo-upgrade-prepare-rollback"}));
}

// The whole KPTI hook on the active node: the local setting read from the web API goes to the
// peer; a setting that cannot be read fails the hook before the peer is asked.
TEST_F(Kpti, HookCarriesTheLocalSettingToThePeer) {
    vt::WriteFile("/tmp/.ha.running", "");
    vt::WriteFile("/tmp/ha_role_active", "");
    // Uses the tool script that answers by first argument, so each case's local setting goes to
    // /tmp/out-velswebapi--exec.
    Tool("/usr/vels/bin/velswebapi");
    struct Case {
        const char *support, *local, *peer;
        int result;
        const char *sent;    // the value asked of the peer ("" not asked)
        const char *message; // logged
    };
    // The local setting must be a boolean inside data: the text "true" and a value outside data
    // both fail, and the peer is not asked. A success field is not needed in the local answer, as
    // the second case shows. A model without support ends with 0, also without asking the peer.
    const Case cases[] = {
        {"yes", R"({"data":{"enable_spectre_meltdown_mitigation":true},"success":true})",
         R"({"success":true})", 0, "true", "Succeeded in synchronizing KPTI setting"},
        {"yes", R"({"data":{"enable_spectre_meltdown_mitigation":false}})", R"({"success":true})",
         0, "false", "KPTI setting: disabled"},
        {"yes", R"({"data":{"enable_spectre_meltdown_mitigation":false}})", R"({"success":false})",
         -1, "false", "Failed to set remote KPTI"},
        {"yes", R"({"data":{"enable_spectre_meltdown_mitigation":"true"}})", "", -1, "",
         "Failed to check KPTI resposne"},
        {"yes", R"({"enable_spectre_meltdown_mitigation":true})", "", -1, "",
         "Failed to check KPTI resposne"},
        {"yes", "", "", -1, "", "Failed to get local KPTI setting"},
        {"no", R"({"data":{"enable_spectre_meltdown_mitigation":true}})", "", 0, "",
         "Do not support KPTI"},
    };
    for (const Case &c : cases) {
        // Both logs start empty for each case, since the calls are counted and several cases
        // expect the same message.
        vt::WriteFile(vt::kStandinLog, "");
        vt::WriteFile(vt::kSandboxSyslog, "");
        vt::WriteFile("/etc.defaults/velsinfo.conf",
                      std::string("support_spectre_meltdown_mitigation=\"") + c.support + "\"\n");
        vt::WriteFile("/tmp/out-velswebapi--exec", c.local);
        vt::WriteFile("/tmp/peer-answer", c.peer);
        EXPECT_EQ(UPDTHookSyncKPTI(), c.result) << c.local;
        EXPECT_TRUE(vt::SyslogContains(c.message)) << c.message;
        const std::vector<std::string> asked = Calls("crm_node");
        if (c.sent[0] == '\0') {
            EXPECT_TRUE(asked.empty()) << c.local;
            continue;
        }
        // An ASSERT, because the lines below index the first call.
        ASSERT_EQ(asked.size(), 1u) << c.local;
        EXPECT_NE(asked[0].find(std::string("enable_spectre_meltdown_mitigation=") + c.sent),
                  std::string::npos)
            << asked[0];
        EXPECT_EQ(Calls("velswebapi"),
                  (std::vector<std::string>{
                      "--exec api=VELS.Core.Hardware.SpectreMeltdown method=get version=1"}));
    }
}

// The start branch on the passive peer: the HA tool starts the upgrade where it knows how (a
// package build above 556), otherwise the branch prepares it with the patch the active side
// sent. The handler's output pipe stays open until the background part is done.
TEST(StartPassiveBranch, UpgradeStartsByTheHaToolOrByThePatch) {
    VELS_REQUIRE_SANDBOX();
    Tool("/var/packages/Pairmont/target/sbin/velsha");
    // The branch stops a job through this tool before anything else is decided; the check below
    // expects that same single call in every case.
    Tool("/usr/bin/initctl");
    Tool("/usr/vels/sbin/velsupgrade");
    const std::string script = "/tmp/ha/handle_ais.sh";
    vt::WriteFile(script, vt::ReadFile(VELS_SOURCE_DIR "/tests/updater/fixtures/handle_ais.sh"));
    ASSERT_EQ(vt::RunProgram({"/bin/sed", "-i", updt::hook::SedStartPassive(), script}).status, 0);
    // The branch's label "START   )" is the shell pattern START.
    vt::WriteFile("/tmp/ha/msg", "START");
    struct Case {
        const char *name, *version, *hybrid, *product;
        const char *patch;   // present on the peer ("" none)
        const char *upgrade; // exit status of the upgrade tool
        std::vector<std::string> ha, upgradeCalls;
        bool prepared, constraintKept;
    };
    const Case cases[] = {
        {"new package",
         "2.1-0557",
         "false",
         "7.2",
         "",
         "0",
         {"--upg-start-passive"},
         {},
         false,
         true},
        {"hybrid patch here",
         "2.1-0556",
         "true",
         "7.2",
         "/upd@te_passv.pat",
         "0",
         {"--upg-start-passive"},
         {},
         true,
         true},
        {"patch from /run",
         "2.1-0300",
         "false",
         "6.2",
         "",
         "0",
         {},
         {"--patch /run/upd@te.pat"},
         true,
         false},
        {"patch fails",
         "2.1-0300",
         "true",
         "7.2",
         "",
         "1",
         {"--unbind-local"},
         {"--patch /run/upd@te_passv.pat"},
         true,
         true},
    };
    for (const Case &c : cases) {
        // A patch or ha.upg left by an earlier case would steer the next one or pass for its
        // result.
        vt::RunProgram({"rm", "-f", "/upd@te.pat", "/upd@te_passv.pat", "/var/lib/ha/ha.upg"});
        vt::WriteFile(vt::kStandinLog, "");
        vt::WriteFile("/var/packages/Pairmont/INFO",
                      std::string("version=\"") + c.version + "\"\n");
        vt::WriteFile("/tmp/.ha.conf", std::string("is_hybrid=\"") + c.hybrid + "\"\n");
        vt::WriteFile("/etc.defaults/VERSION",
                      std::string("productversion=\"") + c.product + "\"\n");
        // Written anew for each case, because a successful upgrade removes it.
        vt::WriteFile("/var/lib/ha/upg.passive.constraint", "");
        if (c.patch[0] != '\0')
            vt::WriteFile(c.patch, "p");
        vt::WriteFile("/tmp/status-velsupgrade--patch", c.upgrade);
        vt::RunResult r =
            vt::RunProgram({"/bin/sh", script, "/tmp/ha/msg"}, {{"PATH", "/usr/bin:/bin"}});
        EXPECT_EQ(r.status, 0) << c.name << r.err;
        EXPECT_EQ(Calls("initctl"),
                  (std::vector<std::string>{"stop pkg-velsha-upgrade-passive-prestart"}))
            << c.name;
        EXPECT_EQ(Calls("velsha"), c.ha) << c.name;
        EXPECT_EQ(Calls("velsupgrade"), c.upgradeCalls) << c.name;
        // The whole content is compared, and a missing file reads as empty, so a case that must
        // not prepare the upgrade is checked by the same line.
        EXPECT_EQ(vt::FileExists("/var/lib/ha/ha.upg") ? vt::ReadFile("/var/lib/ha/ha.upg") : "",
                  c.prepared ? "role=\"passive\"\n" : "")
            << c.name;
        EXPECT_EQ(vt::FileExists("/var/lib/ha/upg.passive.constraint"), c.constraintKept) << c.name;
    }
}
