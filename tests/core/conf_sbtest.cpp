// Feature flags against the appliance's real settings files and marker files.
#include <vlibc/conf.h>

#include "support/files.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using vels::test::FileExists;
using vels::test::WriteSettings;

namespace {

// Most flags are read from the defaults file; of the flags tested here, runsystemdr is the one
// read from the run-time file.
const std::string kDefaults = "/etc.defaults/velsinfo.conf";
const std::string kRuntime = "/etc/velsinfo.conf";

using Getter = int (*)(void);

// Most getters keep their first answer for the life of the process: each question is asked by
// a fresh child.
int AskFresh(Getter getter) {
    // A child inherits the parent's memory, kept answers included. The answer is fresh only as
    // long as the test process has not called the same getter itself.
    pid_t pid = fork();
    // _exit ends the child without running the test program's exit handlers or writing out stdio
    // buffers copied from the parent.
    if (pid == 0)
        _exit(getter());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    // An exit status carries eight bits, enough for the 0 and 1 expected here. A getter that
    // returned -1 would show up as 255, apart from the -1 that stands for a failed fork or a child
    // that did not exit normally.
    return WEXITSTATUS(status);
}

struct KeptCase {
    const char *name;
    Getter getter;
    const char *key;
    const char *value;
    int expected;
};

TEST(VLIBCConfSupportGet, KeysValuesAndTests) {
    VELS_REQUIRE_SANDBOX();
    // The rows pin down how strictly each value is compared. The supportsas flag takes "YES" as
    // well as "yes", supportuart2 and ali_vxo take only the lower-case word, and velsbios must
    // equal one of three names exactly. "yesss" and the key "supportsas2" show that a matching
    // beginning is not enough.
    const KeptCase cases[] = {
        {"raid", VLIBCConfSupportRaid, "supportraid", "yes", 1},
        {"podunit", VLIBCConfIsPodunit, "podunit", "Yes", 1},
        {"m2sata", VLIBCConfBlockM2Sata, "blockm2sata", "yes", 1},
        {"isolated", VLIBCConfRootOnIsolatedDisk, "root_on_isolated_disk", "yes", 1},
        {"compat", VLIBCConfSupportDiskCompatibility, "support_disk_compatibility", "yes", 1},
        {"debug", VLIBCConfSupportDiskStatusDebug, "support_disk_status_debug", "yes", 1},
        {"multipath", VLIBCConfSupportMultipath, "support_multipath", "yes", 1},
        {"velsdrive", VLIBCConfSupportVelsdriveAbility, "support_velsdrive_ability", "yes", 1},
        {"sas YES", VLIBCConfSupportSas, "supportsas", "YES", 1},
        {"sas no", VLIBCConfSupportSas, "supportsas", "no", 0},
        {"sas too long", VLIBCConfSupportSas, "supportsas", "yesss", 0},
        {"sas other key", VLIBCConfSupportSas, "supportsas2", "yes", 0},
        {"uart2 YES", VLIBCConfSupportUart2, "supportuart2", "YES", 0},
        {"uart2 yes", VLIBCConfSupportUart2, "supportuart2", "yes", 1},
        {"ali Yes", VLIBCConfAliVxo, "ali_vxo", "Yes", 0},
        {"ali yes", VLIBCConfAliVxo, "ali_vxo", "yes", 1},
        {"kvmx64", VLIBCConfIsVirtualPlatform, "velsbios", "kvmx64", 1},
        {"nextkvmx64", VLIBCConfIsVirtualPlatform, "velsbios", "nextkvmx64", 1},
        {"kvmcloud", VLIBCConfIsVirtualPlatform, "velsbios", "kvmcloud", 1},
        {"suffix", VLIBCConfIsVirtualPlatform, "velsbios", "kvmx64a", 0},
        {"case", VLIBCConfIsVirtualPlatform, "velsbios", "KVMX64", 0},
        {"bare metal", VLIBCConfIsVirtualPlatform, "velsbios", "coreboot", 0},
    };
    for (const KeptCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The extra "unique" line puts a "yes" under another key into every file, so a getter that
        // ignored the key would fail the rows expecting 0.
        WriteSettings(kDefaults, {{"unique", "yes"}, {c.key, c.value}});
        EXPECT_EQ(AskFresh(c.getter), c.expected);
    }
    // The run-time twin is not where these flags live.
    unlink(kDefaults.c_str());
    // With the defaults file gone, the same keys in the run-time file must not switch the flags
    // on.
    WriteSettings(kRuntime, {{"supportraid", "yes"}, {"supportsas", "yes"}});
    EXPECT_EQ(AskFresh(VLIBCConfSupportRaid), 0);
    EXPECT_EQ(AskFresh(VLIBCConfSupportSas), 0);
}

TEST(VLIBCConfSupportGet, MissingFileIsNoEverywhere) {
    VELS_REQUIRE_SANDBOX();
    const Getter getters[] = {
        VLIBCConfSupportDualHead,
        VLIBCConfSystemdrRunning,
        VLIBCConfSupportRaid,
        VLIBCConfAliVxo,
        VLIBCConfIsPodunit,
        VLIBCConfBlockM2Sata,
        VLIBCConfIsVirtualPlatform,
        VLIBCConfRootOnIsolatedDisk,
        VLIBCConfSupportDiskCompatibility,
        VLIBCConfSupportDiskStatusDebug,
        VLIBCConfSupportMultipath,
        VLIBCConfSupportSas,
        VLIBCConfSupportVelsdriveAbility,
        VLIBCConfSupportUart2,
    };
    // The test means nothing unless the sandbox starts without the file.
    ASSERT_FALSE(FileExists(kDefaults));
    for (Getter g : getters)
        EXPECT_EQ(AskFresh(g), 0);
    // Can be called in the test process because this function keeps no answer. A null key counts
    // as a flag that is off.
    EXPECT_EQ(VLIBCConfSupportGet("supportraid"), 0);
    EXPECT_EQ(VLIBCConfSupportGet(nullptr), 0);
}

TEST(VLIBCConfSupportGet, FirstAnswerKeptForTheProcess) {
    VELS_REQUIRE_SANDBOX();
    WriteSettings(kDefaults, {{"supportraid", "yes"}, {"velsbios", "kvmx64"}});
    // Called directly and not through AskFresh, since keeping the answer within one process is
    // what is tested. The file then changes to "no" and the answers must stay 1.
    EXPECT_EQ(VLIBCConfSupportRaid(), 1);
    EXPECT_EQ(VLIBCConfIsVirtualPlatform(), 1);
    WriteSettings(kDefaults, {{"supportraid", "no"}, {"velsbios", "none"}});
    EXPECT_EQ(VLIBCConfSupportRaid(), 1);
    EXPECT_EQ(VLIBCConfIsVirtualPlatform(), 1);
    // The plain test keeps nothing.
    EXPECT_EQ(VLIBCConfSupportGet("supportraid"), 0);
    WriteSettings(kDefaults, {{"supportraid", "YES"}});
    EXPECT_EQ(VLIBCConfSupportGet("supportraid"), 1);
}

// The two flags that remember their answer in marker files.
struct MarkedFlag {
    const char *name;
    Getter getter;
    // The path of the settings file, the key in it, and the files whose mere presence stands for a
    // remembered yes or no.
    std::string settings, key, yesMarker, noMarker;
};

const MarkedFlag kMarkedFlags[] = {
    {"dual head", VLIBCConfSupportDualHead, kDefaults, "support_dual_head", "/tmp/.dualhead",
     "/tmp/.not.dualhead"},
    {"systemdr", VLIBCConfSystemdrRunning, kRuntime, "runsystemdr", "/tmp/.systemdr.running",
     "/tmp/.systemdr.not.running"},
};

// Target of the dangling link. It must not exist beforehand, and if it appears, a marker was
// created through the link.
const std::string kVictim = "/var/victim";

enum class Plant { None, RootFile, OpenRootFile, UserFile, LinkToRootFile, DanglingLink };

// Returns void because the ASSERT macros need that. A failed ASSERT leaves only this helper, and
// the calling test goes on.
void PlantMarker(const std::string &path, Plant plant) {
    switch (plant) {
    case Plant::None:
        break;
    case Plant::RootFile:
        vels::test::WriteFile(path, "");
        break;
    case Plant::OpenRootFile: // root's, but anyone may write it
        vels::test::WriteFile(path, "");
        // chmod sets the exact mode whatever the umask is, so the file is root's and differs from
        // a believed marker only in its write bits.
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        break;
    case Plant::UserFile:
        vels::test::WriteFile(path, "");
        ASSERT_EQ(chown(path.c_str(), 1000, 1000), 0);
        break;
    case Plant::LinkToRootFile:
        // The target would pass as a marker by itself, so the link is the only reason left to
        // refuse it.
        vels::test::WriteFile("/var/root-file", "");
        ASSERT_EQ(symlink("/var/root-file", path.c_str()), 0);
        break;
    case Plant::DanglingLink:
        ASSERT_EQ(symlink(kVictim.c_str(), path.c_str()), 0);
        break;
    }
}

bool IsRootRegularFile(const std::string &path) {
    struct stat st;
    // lstat looks at the link and not at its target, so a link never counts. The mask 022 rejects
    // files that group or others may write: 0666 & 022 is not zero.
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 &&
           (st.st_mode & 022) == 0;
}

struct MarkerCase {
    const char *name;
    const char *setting;
    Plant yesMarker, noMarker;
    // The answer expected from the getter, whether it comes from a marker or from the setting.
    int expected;
    bool yesMarkerMade, noMarkerMade; // a trusted marker stands afterwards
};

TEST(VLIBCConfSupportDualHead, AnswerFromMarkersOrSettingsForBothFlags) {
    VELS_REQUIRE_SANDBOX();
    // A believed yes marker decides first, then a believed no marker, and only then the setting,
    // whose answer is stored as a new marker. In "writable yes marker" the 0666 file is passed
    // over, the setting "no" gives 0 and the no marker is made.
    const MarkerCase cases[] = {
        {"settings yes", "yes", Plant::None, Plant::None, 1, true, false},
        {"settings YES", "YES", Plant::None, Plant::None, 1, true, false},
        {"settings no", "no", Plant::None, Plant::None, 0, false, true},
        {"yes marker wins", "no", Plant::RootFile, Plant::None, 1, true, false},
        {"no marker wins", "yes", Plant::None, Plant::RootFile, 0, false, true},
        {"yes before no", "no", Plant::RootFile, Plant::RootFile, 1, true, true},
        // Markers anyone could have planted in /tmp are not believed.
        {"user's no marker", "yes", Plant::None, Plant::UserFile, 1, true, false},
        {"writable yes marker", "no", Plant::OpenRootFile, Plant::None, 0, false, true},
        {"linked yes marker", "no", Plant::LinkToRootFile, Plant::None, 0, false, true},
        // ...and a marker is never created through a link.
        {"dangling yes marker", "yes", Plant::DanglingLink, Plant::None, 1, false, false},
    };
    for (const MarkedFlag &flag : kMarkedFlags) {
        for (const MarkerCase &c : cases) {
            SCOPED_TRACE(std::string(flag.name) + ": " + c.name);
            // Clears what the previous row left behind. unlink removes a link itself, not the file
            // it points to.
            for (const std::string &p : {flag.yesMarker, flag.noMarker, kVictim})
                unlink(p.c_str());
            WriteSettings(flag.settings, {{flag.key, c.setting}});
            PlantMarker(flag.yesMarker, c.yesMarker);
            PlantMarker(flag.noMarker, c.noMarker);
            // The child is needed here because the dual head getter would repeat the first row's
            // answer for all later rows.
            EXPECT_EQ(AskFresh(flag.getter), c.expected);
            EXPECT_EQ(IsRootRegularFile(flag.yesMarker), c.yesMarkerMade);
            EXPECT_EQ(IsRootRegularFile(flag.noMarker), c.noMarkerMade);
            EXPECT_FALSE(FileExists(kVictim));
        }
    }
    // These messages belong to the dangling link rows, where the setting says yes but the marker
    // cannot be made. The answer is still 1, so the failure reaches only the log.
    EXPECT_TRUE(vels::test::SyslogContains("Failed to touch '/tmp/.dualhead'"));
    EXPECT_TRUE(vels::test::SyslogContains("Failed to touch '/tmp/.systemdr.running'"));
}

TEST(VLIBCConfSupportDualHead, DualHeadKeptInProcessDisasterRecoveryNot) {
    VELS_REQUIRE_SANDBOX();
    WriteSettings(kDefaults, {{"support_dual_head", "yes"}});
    WriteSettings(kRuntime, {{"runsystemdr", "yes"}});
    EXPECT_EQ(VLIBCConfSupportDualHead(), 1);
    EXPECT_EQ(VLIBCConfSystemdrRunning(), 1);

    // The successful unlink also proves that the markers had been made. Without them a second
    // answer can come only from memory or from the settings.
    for (const char *p : {"/tmp/.dualhead", "/tmp/.systemdr.running"})
        ASSERT_EQ(unlink(p), 0);
    WriteSettings(kDefaults, {{"support_dual_head", "no"}});
    WriteSettings(kRuntime, {{"runsystemdr", "no"}});
    // Still 1 and no marker written, so the kept answer is returned without a new look at the
    // settings.
    EXPECT_EQ(VLIBCConfSupportDualHead(), 1);
    EXPECT_FALSE(FileExists("/tmp/.not.dualhead"));
    // This getter asks again on each call: it finds no marker, reads the new "no" and leaves the
    // matching marker.
    EXPECT_EQ(VLIBCConfSystemdrRunning(), 0);
    EXPECT_TRUE(FileExists("/tmp/.systemdr.not.running"));
}

} // namespace
