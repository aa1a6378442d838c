// The disk-action database through the appliance's settings: the custom file's name and the
// loading of both files.
#include "support/files.h"
#include "support/fixtures.h"
#include "support/kernel.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <velshw/disk_action.h>
#include <vlibc/error.h>

#include <gtest/gtest.h>

#include <string>

namespace vt = vels::test;

namespace {

struct EntryList : DISK_ACTION_ENTRY_LIST {
    EntryList() : DISK_ACTION_ENTRY_LIST{0, nullptr} {}
    ~EntryList() { VELSDiskParseEnumFree(this); }
};

TEST(VELSDiskDbModelReplaceName, Templates) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings("/etc.defaults/velsinfo.conf", {{"upnpmodelname", "VX1621+"}});
    struct Case {
        const char *tmpl;
        int size, result;
        const char *path;
    } cases[] = {
        {"/var/lib/diskaction/%s_diskaction_custom.xml", 64, 0,
         "/var/lib/diskaction/vx1621+_diskaction_custom.xml"},
        // The directory is not a format: its "%" signs stay as they are.
        {"/data/%d%n%s/%s_diskaction_custom.xml", 64, 0,
         "/data/%d%n%s/vx1621+_diskaction_custom.xml"},
        {"/var/lib/diskaction/diskaction_custom.xml", 64, -1, ""},
        {"/d/%s.xml", 15, 0, "/d/vx1621+.xml"},
        {"/d/%s.xml", 14, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tmpl);
        char path[64] = "unset";
        EXPECT_EQ(VELSDiskDbModelReplaceName(c.tmpl, path, c.size), c.result);
        EXPECT_STREQ(path, c.path);
    }
}

TEST(VELSDiskDbModelReplaceName, NoModelName) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings("/etc.defaults/velsinfo.conf", {{"unique", "vels_x86_64"}});
    char path[64];
    EXPECT_EQ(VELSDiskDbModelReplaceName("/x/%s.xml", path, sizeof(path)), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED);
    EXPECT_TRUE(
        vt::SyslogContains("Failed to get value of upnpmodelname in /etc.defaults/velsinfo.conf"));
}

TEST(VELSDiskActionDbLoad, MainThenCustomFile) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings("/etc.defaults/velsinfo.conf", {{"upnpmodelname", "VX1621"}});
    vt::WriteFile("/var/lib/diskaction/diskaction.xml",
                  vt::ReadFile(vt::Fixture("disk_action/diskaction.xml")));
    vt::WriteFile("/var/lib/diskaction/vx1621_diskaction_custom.xml",
                  vt::ReadFile(vt::Fixture("disk_action/vx1621_diskaction_custom.xml")));
    EntryList list;
    ASSERT_EQ(VELSDiskActionDbLoad("/var/lib/diskaction/", &list), 0);
    ASSERT_EQ(list.count, 8);
    EXPECT_EQ(list.pEntries[7].actionCode, DISK_ACTION_FW_UPGRADE_IN_VXO_UPGRADE);
}

TEST(VELSDiskActionDbLoad, CustomFileIsOptional) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteFile("/var/lib/diskaction/diskaction.xml",
                  vt::ReadFile(vt::Fixture("disk_action/diskaction.xml")));
    struct Case {
        const char *model;
        const char *custom;
    } cases[] = {
        {"VX1621", nullptr},                  // no custom file
        {nullptr, nullptr},                   // no model name: no custom path
        {"VX1621", "<disk_control_custom>"},  // custom file broken
        {"VX1621", "<disk_control_custom/>"}, // custom file without entries
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model ? c.model : "(no model)") + " " +
                     (c.custom ? c.custom : "(no file)"));
        vt::WriteSettings(
            "/etc.defaults/velsinfo.conf",
            c.model ? std::vector<std::pair<std::string, std::string>>{{"upnpmodelname", c.model}}
                    : std::vector<std::pair<std::string, std::string>>{});
        unlink("/var/lib/diskaction/vx1621_diskaction_custom.xml");
        if (c.custom != nullptr)
            vt::WriteFile("/var/lib/diskaction/vx1621_diskaction_custom.xml", c.custom);
        EntryList list;
        EXPECT_EQ(VELSDiskActionDbLoad("/var/lib/diskaction/", &list), 0);
        EXPECT_EQ(list.count, 7);
    }
    EXPECT_TRUE(vt::SyslogContains(
        "Failed to get custom db path: /var/lib/diskaction/%s_diskaction_custom.xml"));
}

TEST(VELSDiskActionDbLoad, MainFileIsRequired) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings("/etc.defaults/velsinfo.conf", {{"upnpmodelname", "VX1621"}});
    vt::WriteFile("/var/lib/diskaction/vx1621_diskaction_custom.xml",
                  vt::ReadFile(vt::Fixture("disk_action/vx1621_diskaction_custom.xml")));
    for (const char *main :
         {static_cast<const char *>(nullptr), "<disk_control>", "<disk_control/>"}) {
        SCOPED_TRACE(main ? main : "(none)");
        unlink("/var/lib/diskaction/diskaction.xml");
        if (main != nullptr)
            vt::WriteFile("/var/lib/diskaction/diskaction.xml", main);
        EntryList list;
        EXPECT_EQ(VELSDiskActionDbLoad("/var/lib/diskaction/", &list), -1);
        EXPECT_EQ(VLIBCErrGet(), 0x2B00);
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.pEntries, nullptr);
    }
    EXPECT_TRUE(
        vt::SyslogContains("Error: unable to parse file [/var/lib/diskaction/diskaction.xml]"));
    EXPECT_TRUE(vt::SyslogContains("Error: [/disk_control/disk] result nodes is 0"));
}

TEST(VELSDiskActionVendorMatch, VendorsFromSysfs) {
    VELS_REQUIRE_SANDBOX();
    vt::FabricateSys("block");
    vt::WriteSysFile("block/sda/device/vendor", "ATA     \n");
    vt::WriteSysFile("block/sda/device/model", "WDC WD40EFRX-68N32N0\n");
    vt::WriteSysFile("block/sdb/device/vendor", "Velstrom\n");
    struct Case {
        const char *path, *pattern;
        int match;
    } cases[] = {
        {"/dev/sda", "", 1},
        {"/dev/sda", "^Western Digital$", 1}, // guessed from the model of an "ATA" disk
        {"/dev/sda", "Seagate", 0},
        {"/dev/sdb", "Velstrom", 1},
        {"/dev/sdb", "^velstrom$", 0}, // with case
        {"/dev/sdc", "Velstrom", 0},   // no vendor
        {"/dev/sdc", "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.pattern);
        EXPECT_EQ(VELSDiskActionVendorMatch(c.path, c.pattern), c.match);
    }
    EXPECT_TRUE(vt::SyslogContains("Fail to get disk vendor name of /dev/sdc"));
}

// A disk on no M.2 card never matches an entry that names a card.
TEST(VELSDiskActionAdapterCardMatch, DiskOnNoCard) {
    VELS_REQUIRE_SANDBOX();
    vt::FabricateSys("block");
    vt::WriteSysFile("block/sda/size", "10\n");
    EXPECT_EQ(VELSDiskActionAdapterCardMatch("/dev/sda", "M2D20"), 0);
    EXPECT_EQ(VELSDiskActionAdapterCardMatch("/dev/sda", ""), 1);
}

TEST(VELSDiskConfigDiskActionGet, Arguments) {
    VELS_REQUIRE_SANDBOX();
    unsigned mask = 7;
    DISK_ACTION_LIST *list = nullptr;
    EXPECT_EQ(VELSDiskConfigDiskActionGet(nullptr, &mask, &list), -1);
    // A list that is not empty is refused and freed.
    auto *held = static_cast<DISK_ACTION_LIST *>(calloc(1, sizeof(DISK_ACTION_LIST)));
    list = held;
    EXPECT_EQ(VELSDiskConfigDiskActionGet("/dev/sda", &mask, &list), -1);
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(vt::SyslogContains("Invalid parameter."));
    // Without the main database nothing is answered.
    EXPECT_EQ(VELSDiskConfigDiskActionGet("/dev/sda", &mask, &list), -1);
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(VLIBCErrGet(), 0x2B00);
    VELSDiskActionListFree(nullptr);
    EXPECT_TRUE(vt::SyslogContains("ERROR: Invalid argument"));
}

} // namespace
