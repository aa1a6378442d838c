// The pre-check (-p) on an appliance in the sandbox: an installed system, an unpacked update
// with its message table, packages, volumes and the disk compatibility databases.
#include "support/files.h"
#include "support/loopdev.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/standins.h"
#include "support/syslog.h"

#include "compat/updt_compat_internal.h"

#include <updt/compat.h>
#include <updt/updater.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vt = vels::test;

namespace {

constexpr const char *kUpdate = "/tmp/upd";
constexpr const char *kReason = "/tmp/customized_reason";

const std::map<std::string, std::string> kTable = {
    {"vmm_incompatible_upgrade_suggest", "VM cluster not ready"},
    {"not_enough_version", "Update to %s first (100%% needed, %d stays)."},
    {"full_volume_desc", "Volume full"},
    {"ldap_with_vha_desc", "LDAP server"},
    {"not_supported_pkg_for_vha", "Remove %s"},
    {"block_new_vxo_dr_desc", "DR runs"},
    {"VXO7_not_support_dvxo", "Container OS"},
    {"update_to_new_vidmere", "Video needs %s on %s"},
    {"incompatible_desc", "Incompatible:"},
    {"never_support_desc", "Never:"},
    {"update_to_deskora3", "Deskora 3"},
    {"update_to_deskora3_and_replace_cloud", "Deskora 3 and cloud"},
    {"vmm_will_enter_incompatible_after_update_desc", "VM soon incompatible"},
    {"fwupgrade_upgrade_vxo_warning", "Firmware"},
    {"must_read_description_short", "Read this"},
};

void Table(const std::map<std::string, std::string> &table, const std::string &lang = "enu") {
    std::string text;
    for (const auto &[k, v] : table)
        text += k + "=\"" + v + "\"\n";
    vt::WriteFile(std::string(kUpdate) + "/texts/" + lang + "/strings", text);
}

void System(int major, int minor, int build) {
    vt::WriteFile("/etc.defaults/velsinfo.conf", "unique=\"vels_x86_64_test\"\n");
    char v[256];
    snprintf(v, sizeof v,
             "majorversion=\"%d\"\nminorversion=\"%d\"\nbuildphase=\"0\"\nbuildnumber=\"%d\"\n",
             major, minor, build);
    vt::WriteFile("/etc.defaults/VERSION", v);
}

std::map<std::string, std::string> Reason() {
    std::map<std::string, std::string> out;
    if (!vt::FileExists(kReason))
        return out;
    for (const std::string &line : vt::ReadLines(kReason)) {
        size_t eq = line.find('=');
        std::string v = line.substr(eq + 1);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        out[line.substr(0, eq)] = v;
    }
    return out;
}

class PreCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        VELS_REQUIRE_SANDBOX();
        System(7, 2, 72806);
        vt::WriteFile(std::string(kUpdate) + "/VERSION",
                      "unique=\"vels_x86_64_test\"\nmajorversion=\"7\"\nminorversion=\"3\"\n"
                      "buildphase=\"0\"\nbuildnumber=\"80000\"\nextractsize=\"1024\"\n"
                      "packageextractsize=\"1024\"\nindexdbextractsize=\"0\"\n"
                      "velshdpackimgextractsize=\"0\"\n");
        Table(kTable);
        snprintf(gUPDTProgramPath, sizeof gUPDTProgramPath, "%s/updater", kUpdate);
        snprintf(gUPDTLanguage, sizeof gUPDTLanguage, "enu");
    }
};

void Package(const std::string &id) {
    vt::WriteFile("/var/packages/" + id + "/enabled", "");
}

} // namespace

TEST_F(PreCheck, NothingToTellStillLeavesTheNote) {
    vt::WriteFile(kReason, "stale=\"1\"\n");
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 0);
    EXPECT_EQ(Reason(),
              (std::map<std::string, std::string>{
                  {"leading_note", "Read this"}, {"can_continue", "yes"}, {"reason", ""}}));
}

TEST_F(PreCheck, OldSystemMustPassAnIntermediateVersion) {
    struct Case {
        int major, minor, build;
        const char *version; // nullptr: passes
    };
    const Case cases[] = {
        {2, 0, 7320, "2.1"},      {4, 2, 7000, "4.3"},      {4, 3, 7000, "5.0"},
        {5, 0, 5000, "5.2-5565"}, {6, 2, 7320, "5.2-5565"}, {56, 0, 7320, "6.0-7321"},
        {6, 2, 7321, nullptr},
    };
    for (const Case &c : cases) {
        System(c.major, c.minor, c.build);
        const int r = UPDTCheckUpgradeCompat();
        std::map<std::string, std::string> reason = Reason();
        if (c.version == nullptr) {
            EXPECT_EQ(r, 0) << c.build;
            EXPECT_EQ(reason["can_continue"], "yes");
            continue;
        }
        EXPECT_EQ(r, 62) << c.major << "." << c.minor;
        EXPECT_EQ(reason["can_continue"], "no");
        // The table's text is filled, never used as a format.
        EXPECT_EQ(reason["reason"],
                  std::string("Update to VXO ") + c.version + " first (100% needed, %d stays).");
    }
}

TEST_F(PreCheck, MissingVersionTextLetsTheRunGoOn) {
    std::map<std::string, std::string> table = kTable;
    table.erase("not_enough_version");
    Table(table);
    System(6, 2, 7000);
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 0);
    EXPECT_TRUE(vt::SyslogContains("Failed to find key [0x"));
    EXPECT_EQ(Reason()["can_continue"], "yes");
}

TEST_F(PreCheck, NoTableNoVerdict) {
    for (const char *lang : {"fre", "../etc", "en/u", ""}) {
        snprintf(gUPDTLanguage, sizeof gUPDTLanguage, "%s", lang);
        EXPECT_EQ(UPDTCheckUpgradeCompat(), 62) << lang;
        EXPECT_FALSE(vt::FileExists(kReason)) << lang;
    }
    // A table reached by leaving the update's directory is not taken.
    vt::WriteFile("/tmp/upd/etc/strings", "must_read_description_short=\"x\"\n");
    snprintf(gUPDTLanguage, sizeof gUPDTLanguage, "../etc");
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 62);
    EXPECT_TRUE(vt::SyslogContains("Failed to get strings! /tmp/upd/texts/fre/strings[0x"));
}

TEST_F(PreCheck, PackagesInUseAreListedUnderTheirHeading) {
    Package("Copperwick");
    Package("Fernhollow");
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 62);
    const std::string never = "Never:<li style=\"list-style-position: inside;\">Copper Wick</li>"
                              "<li style=\"list-style-position: inside;\">Fern Hollow</li><br>";
    EXPECT_EQ(Reason()["reason"], never);
    EXPECT_EQ(Reason()["can_continue"], "yes");
    EXPECT_EQ(Reason()["leading_note"], "Read this");
    Package("Orbitnest");
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 62);
    EXPECT_EQ(Reason()["reason"],
              "Incompatible:<li style=\"list-style-position: inside;\">Orbitnest</li><br>" + never);
}

TEST_F(PreCheck, VideoPackageBuild) {
    struct Case {
        const char *version;
        int result;
    };
    const Case cases[] = {{"1.2-1554", 62}, {"1.2-1555", 0}, {"1.2", 62}};
    for (const Case &c : cases) {
        vt::WriteFile("/var/packages/Vidmere/INFO", std::string("version=\"") + c.version + "\"\n");
        EXPECT_EQ(UPDTCheckUpgradeCompat(), c.result) << c.version;
        if (c.result == 62) {
            EXPECT_EQ(Reason()["reason"], "Video needs VXO on VXO") << c.version;
            EXPECT_EQ(Reason()["can_continue"], "no") << c.version;
        }
    }
}

TEST_F(PreCheck, TabulonMajorVersionsOneAndTwoWarn) {
    struct Case {
        const char *version, *reason;
    };
    const Case cases[] = {
        {"2.0.1", "Deskora 3<br>"}, {"1.9", "Deskora 3<br>"}, {"3.0", ""}, {"0.5", ""}};
    for (const Case &c : cases) {
        vt::WriteFile("/var/packages/Tabulon/INFO", std::string("version=\"") + c.version + "\"\n");
        EXPECT_EQ(UPDTCheckUpgradeCompat(), c.reason[0] ? 62 : 0) << c.version;
        EXPECT_EQ(Reason()["reason"], c.reason) << c.version;
    }
    vt::WriteFile("/var/packages/Nimbrel/INFO", "");
    vt::WriteFile("/var/packages/Tabulon/INFO", "version=\"2.0\"\n");
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 62);
    EXPECT_EQ(Reason()["reason"], "Deskora 3 and cloud<br>");
}

TEST_F(PreCheck, DisasterRecoveryBlocksUnlessSkipped) {
    vt::WriteFile("/tmp/.systemdr.running", "");
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 62);
    EXPECT_EQ(Reason()["reason"], "DR runs<br>");
    EXPECT_TRUE(vt::SyslogContains("Failed to upgrade due to some reason in SkarnDR."));
    vt::WriteFile("/tmp/.skip_dr_upgrade_check", "");
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 0);
}

TEST_F(PreCheck, ContainerOsBlocks) {
    vt::WriteFile("/var/packages/Docker/target/tool/dvxoctl", "#!/bin/sh\nexit 0\n", 0755);
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 62);
    EXPECT_EQ(Reason()["reason"], "Container OS");
    vt::WriteFile("/var/packages/Docker/target/tool/dvxoctl", "#!/bin/sh\nexit 1\n", 0755);
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 0);
}

TEST_F(PreCheck, FullInternalVolumeWarns) {
    vt::LoopImage volume("/dev/velsvol1", 16, "ext4", "/volume1");
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 0); // 2 x 1024 KB fit
    vt::WriteFile(std::string(kUpdate) + "/VERSION",
                  "unique=\"vels_x86_64_test\"\nmajorversion=\"7\"\nminorversion=\"3\"\n"
                  "buildphase=\"0\"\nbuildnumber=\"80000\"\nextractsize=\"1024\"\n"
                  "packageextractsize=\"1048576\"\nindexdbextractsize=\"0\"\n"
                  "velshdpackimgextractsize=\"0\"\n");
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 62);
    EXPECT_EQ(Reason()["reason"], "Volume full<br>");
    EXPECT_TRUE(vt::SyslogContains("CheckPackageSizeFullVolume, err=-1"));
}

class DiskDb : public PreCheck {
  protected:
    // The update ships database "a" at version shipped; the unit has installed (0: none).
    void Ship(int shipped, int installed) {
        const std::string src = std::string(kUpdate) + "/src/disk-compatibility";
        vt::WriteFile(src + "/a.version", std::to_string(shipped) + "\n");
        vt::WriteFile(src + "/a.db", "new db");
        ASSERT_EQ(vt::RunProgram({"tar", "-cf", std::string(kUpdate) + "/DiskCompatibilityDB.tar",
                                  "-C", std::string(kUpdate) + "/src", "disk-compatibility"})
                      .status,
                  0);
        vt::RunProgram({"rm", "-rf", std::string(kUpdate) + "/src"});
        if (installed != 0) {
            vt::WriteFile("/var/lib/disk-compatibility/a.version",
                          std::to_string(installed) + "\n");
            vt::WriteFile("/var/lib/disk-compatibility/a.db", "old db");
        } else {
            vt::MkdirP("/var/lib/disk-compatibility");
        }
    }
};

TEST_F(DiskDb, NewerShippedDatabaseReplacesTheInstalledOne) {
    struct Case {
        int shipped, installed;
        bool replaced;
    };
    const Case cases[] = {{5, 4, true}, {5, 5, false}, {5, 6, false}, {5, 0, true}};
    for (const Case &c : cases) {
        Ship(c.shipped, c.installed);
        EXPECT_EQ(UPDTCheckUpgradeCompat(), 0);
        EXPECT_EQ(vt::ReadFile("/var/lib/disk-compatibility/a.db"),
                  c.replaced ? "new db" : "old db")
            << c.shipped << " " << c.installed;
        EXPECT_EQ(vt::FileExists(std::string(kUpdate) + "/disk-compatibility/a.db"), !c.replaced);
        if (c.replaced) {
            EXPECT_EQ(vt::ReadFile("/var/lib/disk-compatibility/a.version"), "5\n");
        }
        vt::RunProgram({"rm", "-rf", "/var/lib/disk-compatibility",
                        std::string(kUpdate) + "/disk-compatibility"});
    }
}

// The version file follows its database: when the database cannot be put in place, the
// installed version keeps naming the installed database.
TEST_F(DiskDb, VersionStaysWhenItsDatabaseCannotBeInstalled) {
    const std::string src = std::string(kUpdate) + "/src/disk-compatibility";
    vt::WriteFile(src + "/a.version", "5\n"); // shipped without its database
    ASSERT_EQ(vt::RunProgram({"tar", "-cf", std::string(kUpdate) + "/DiskCompatibilityDB.tar", "-C",
                              std::string(kUpdate) + "/src", "disk-compatibility"})
                  .status,
              0);
    vt::WriteFile("/var/lib/disk-compatibility/a.version", "4\n");
    vt::WriteFile("/var/lib/disk-compatibility/a.db", "old db");
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 0);
    EXPECT_EQ(vt::ReadFile("/var/lib/disk-compatibility/a.version"), "4\n");
    EXPECT_EQ(vt::ReadFile("/var/lib/disk-compatibility/a.db"), "old db");
    EXPECT_TRUE(vt::SyslogContains("Fail to update /var/lib/disk-compatibility/a.db with "
                                   "/tmp/upd/disk-compatibility/a.db"));
}

TEST_F(DiskDb, NoArchiveNoRefresh) {
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 0);
    EXPECT_TRUE(vt::SyslogContains("/tmp/upd/DiskCompatibilityDB.tar does not exist"));
}

TEST(Fill, SubstitutesOnlyItsPlaces) {
    using updt::compat::Fill;
    EXPECT_EQ(Fill("a %s b", {"x"}), "a x b");
    EXPECT_EQ(Fill("%s and %s", {"x", "y"}), "x and y");
    EXPECT_EQ(Fill("%s and %s", {"x"}), "x and %s");
    EXPECT_EQ(Fill("100%% %d %n %", {}), "100% %d %n %");
    EXPECT_EQ(Fill("%s", {"%s%n"}), "%s%n"); // an argument is never read as a place
}

TEST(LanguageIsValid, LettersOnlyUpToSeven) {
    for (const char *ok : {"enu", "chs", "ABCdefg"})
        EXPECT_TRUE(updt::compat::LanguageIsValid(ok)) << ok;
    for (const char *bad : {"", "abcdefgh", "../x", "en/", "e n", "en1", ".."})
        EXPECT_FALSE(updt::compat::LanguageIsValid(bad)) << bad;
}

TEST_F(PreCheck, PassiveNodeOfAPairHasNothingToSay) {
    vt::WriteFile("/tmp/.ha.running", "");
    vt::WriteFile(kReason, "stale=\"1\"\n");
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 0);
    EXPECT_EQ(vt::ReadFile(kReason), "stale=\"1\"\n"); // not even the old verdict is touched
    vt::WriteFile("/tmp/ha_role_active", "");
    System(6, 2, 7000);
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 62);
}

// The updater program itself: -p runs the pre-check from the update's own copy of the program,
// with -l choosing the table; -k runs the hooks. A network install (no "/initrd") does neither.
TEST_F(PreCheck, UpdaterRunsThePreCheckAndTheHooks) {
    const std::string program = std::string(kUpdate) + "/updater";
    ASSERT_EQ(vt::RunProgram({"cp", VELS_UPDATER_BIN, program}).status, 0);
    vt::WriteFile("/initrd", "");
    Table({{"must_read_description_short", "Lisez ceci"}, {"never_support_desc", "Jamais:"}},
          "fre");
    EXPECT_EQ(vt::RunProgram({program, "-p"}).status, 0);
    EXPECT_EQ(Reason()["leading_note"], "Read this");
    Package("Tallowfen");
    EXPECT_EQ(vt::RunProgram({program, "-p", "-l", "fre"}).status, 62);
    EXPECT_EQ(Reason()["leading_note"], "Lisez ceci");
    EXPECT_EQ(Reason()["reason"],
              "Jamais:<li style=\"list-style-position: inside;\">Tallowfen</li><br>");
    EXPECT_EQ(vt::RunProgram({program, "-k", "pre"}).status, 0);
    EXPECT_EQ(vt::RunProgram({program, "-k", "post"}).status, 0);
    EXPECT_EQ(vt::RunProgram({program, "-k", "other"}).status, 255);
}

// A nearly full volume that serves LUNs blocks the update; its free space is exactly what the
// test gives a tmpfs volume (page-sized, so the step above the limit is one page).
TEST_F(PreCheck, IscsiLunVolumeWithoutRoomBlocks) {
    constexpr unsigned long long kLimit = 104857600;
    struct Case {
        unsigned long long avail;
        const char *conf, *content;
        int result;
    };
    const Case cases[] = {
        {kLimit, "/@iSCSITrg/iscsi_lun.conf", "[lun1]\nsize=1\n", 62},
        {kLimit + 4096, "/@iSCSITrg/iscsi_lun.conf", "[lun1]\nsize=1\n", 0},
        {kLimit, "/@iSCSI/LUN/iscsi_lun.conf", "[lun1]\n[lun2]\n", 62},
        {kLimit, "/@iSCSITrg/iscsi_lun.conf", "size=1\n", 0}, // no LUN in it
        {kLimit, "/@iSCSI/iscsi_lun.conf", "[lun1]\n", 0},    // not where LUNs are listed
    };
    vt::WriteFile("/run/velsstorage/volumetab",
                  "/dev/md2 /volume1 normal none loc-internal cnr-internal\n");
    for (const Case &c : cases) {
        vt::MkdirP("/volume1");
        // The configuration takes one page of the tmpfs.
        const std::string size = "size=" + std::to_string(c.avail + 4096);
        ASSERT_EQ(mount("tmpfs", "/volume1", "tmpfs", 0, size.c_str()), 0) << strerror(errno);
        vt::WriteFile(std::string("/volume1") + c.conf, c.content);
        struct statvfs st {};
        ASSERT_EQ(statvfs("/volume1", &st), 0);
        ASSERT_EQ(static_cast<unsigned long long>(st.f_bavail) * st.f_bsize, c.avail);
        EXPECT_EQ(UPDTCheckUpgradeCompat(), c.result) << c.avail << " " << c.conf;
        if (c.result == 62) {
            EXPECT_EQ(Reason()["can_continue"], "no");
            EXPECT_EQ(Reason()["reason"], "Volume full<br>[/volume1]");
        } else {
            EXPECT_EQ(Reason()["can_continue"], "yes");
        }
        ASSERT_EQ(umount("/volume1"), 0);
    }
    EXPECT_TRUE(vt::SyslogContains("Out of free space for iSCSI LUN updater. root path: /volume1"));
    EXPECT_TRUE(
        vt::SyslogContains("Failed to pass free volume space hard check for iSCSI LUN updater."));
}

class HaPair : public PreCheck {
  protected:
    void SetUp() override {
        PreCheck::SetUp();
        vt::WriteFile("/tmp/.ha.running", "");
        vt::WriteFile("/tmp/ha_role_active", "");
        vt::InstallStandin("scripted", "/usr/vels/bin/velspkg");
        vt::WriteFile("/tmp/standin-velspkg.status", "* 1\n"); // no package installed
    }
};

TEST_F(HaPair, LdapServerBlocksUpToBuild15016) {
    struct Case {
        int build;
        const char *autoStart;
        int result;
    };
    const Case cases[] = {{15016, "yes", 62}, {15017, "yes", 0}, {15016, "no", 0}};
    for (const Case &c : cases) {
        System(7, 0, c.build);
        vt::WriteFile("/usr/vels/etc/velsservice.d/ldap-server.cfg",
                      std::string(R"({"auto_start":")") + c.autoStart +
                          R"(","init_job_map":{"upstart":["ldap-server"]}})");
        EXPECT_EQ(UPDTCheckUpgradeCompat(), c.result) << c.build << " " << c.autoStart;
        EXPECT_EQ(Reason()["can_continue"], c.result == 62 ? "no" : "yes") << c.build;
        if (c.result == 62) {
            EXPECT_EQ(Reason()["reason"], "LDAP server<br>");
        }
    }
    EXPECT_TRUE(vt::SyslogContains("Failed to check ldap server enable state."));
}

TEST_F(HaPair, ConflictingPackageBlocks) {
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 0);
    vt::WriteFile("/tmp/standin-velspkg.status", "version 0\n");
    EXPECT_EQ(UPDTCheckUpgradeCompat(), 62);
    EXPECT_EQ(Reason()["can_continue"], "no");
    EXPECT_EQ(Reason()["reason"], "Remove Vastwell");
    EXPECT_TRUE(vt::SyslogContains("Failed to check if any conflict pkg exists."));
    const std::vector<vt::StandinCall> calls = vt::StandinCalls("velspkg");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"version", "Vastwell"}));
}
