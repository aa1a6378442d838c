// The disk-action database's files, keywords and version ranges on fixture files. The parts that
// read the appliance's settings or ask a disk are in disk_action_sbtest.cpp.
#include "support/files.h"
#include "support/fixtures.h"

#include <velshw/disk_action.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace vt = vels::test;

namespace {

struct EntryList : DISK_ACTION_ENTRY_LIST {
    EntryList() : DISK_ACTION_ENTRY_LIST{0, nullptr} {}
    ~EntryList() { VELSDiskParseEnumFree(this); }
};

TEST(VELSDiskParseEnum, ReadsEveryDiskElement) {
    EntryList list;
    ASSERT_EQ(VELSDiskParseEnum(vt::Fixture("disk_action/diskaction.xml").c_str(), &list,
                                "/disk_control/disk", 0),
              0);
    // The unknown keyword is dropped; "notdisk" and "DISK" are not selected.
    ASSERT_EQ(list.count, 7);
    const DISK_ACTION_ENTRY *e = list.pEntries;
    EXPECT_STREQ(e[0].szModel, "WD[0-9]+EFRX");
    EXPECT_STREQ(e[0].szFirmware, "82.00A82");
    EXPECT_STREQ(e[0].szAction, "NCQ_OFF"); // lower case in the file, the table's spelling here
    EXPECT_EQ(e[0].actionCode, DISK_ACTION_NCQ_OFF);
    EXPECT_EQ(e[0].internal, 0);

    EXPECT_STREQ(e[1].szVendor, "^Velstrom$");
    EXPECT_STREQ(e[1].szExtraInfo, "wait 30"); // trimmed
    EXPECT_EQ(e[1].actionCode, DISK_ACTION_TIMEOUT_23);

    EXPECT_EQ(e[2].internal, 1); // internal="no" still marks an internal-only entry
    EXPECT_EQ(e[2].actionCode, DISK_ACTION_WCACHE_OFF);

    // Attribute names without case; the keyword's blanks around it do not count.
    EXPECT_STREQ(e[3].szModel, "HUS72[0-9]+");
    EXPECT_STREQ(e[3].szEunit, "dx517");
    EXPECT_STREQ(e[3].szVersion, "42000-42218,69057-$");
    EXPECT_EQ(e[3].actionCode, DISK_ACTION_APM_254);

    EXPECT_STREQ(e[4].szAdapterCard, "^M2D20$");
    EXPECT_STREQ(e[4].szSerial, "S3Z9NB0K");
    EXPECT_EQ(e[4].actionCode, DISK_ACTION_TRIM_OFF);

    // Values are cut at 31 characters.
    EXPECT_STREQ(e[5].szModel, "0123456789012345678901234567890");
    EXPECT_EQ(e[5].actionCode, DISK_ACTION_DUMMY);
}

TEST(VELSDiskParseEnum, AppendsAfterWhatTheListHolds) {
    EntryList list;
    ASSERT_EQ(VELSDiskParseEnum(vt::Fixture("disk_action/diskaction.xml").c_str(), &list,
                                "/disk_control/disk", 0),
              0);
    ASSERT_EQ(VELSDiskParseEnum(vt::Fixture("disk_action/vx1621_diskaction_custom.xml").c_str(),
                                &list, "/disk_control_custom/disk", 1),
              0);
    ASSERT_EQ(list.count, 8);
    EXPECT_STREQ(list.pEntries[0].szAction, "NCQ_OFF");
    EXPECT_STREQ(list.pEntries[7].szModel, "Samsung SSD 8[0-9]+");
    EXPECT_EQ(list.pEntries[7].actionCode, DISK_ACTION_FW_UPGRADE_IN_VXO_UPGRADE);
}

TEST(VELSDiskParseEnum, BrokenFiles) {
    struct Case {
        const char *file;
        int missingOk, result;
    } cases[] = {
        {"missing.xml", 0, -1},    {"missing.xml", 1, 0},          {"truncated.xml", 0, -1},
        {"truncated.xml", 1, 0},   {"mismatched_tags.xml", 0, -1}, {"mismatched_tags.xml", 1, 0},
        {"no_entries.xml", 0, -1}, {"no_entries.xml", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.missingOk));
        // A list that already holds entries: a failure frees them, a tolerated file keeps them.
        EntryList list;
        ASSERT_EQ(VELSDiskParseEnum(vt::Fixture("disk_action/diskaction.xml").c_str(), &list,
                                    "/disk_control/disk", 0),
                  0);
        EXPECT_EQ(VELSDiskParseEnum(vt::Fixture(std::string("disk_action/") + c.file).c_str(),
                                    &list, "/disk_control/disk", c.missingOk),
                  c.result);
        EXPECT_EQ(list.count, c.result == 0 ? 7 : 0);
        EXPECT_EQ(list.pEntries == nullptr, c.result != 0);
    }
    EntryList list;
    EXPECT_EQ(VELSDiskParseEnum(vt::Fixture("disk_action/diskaction.xml").c_str(), &list,
                                "/disk_control[", 0),
              -1);
    EXPECT_EQ(VELSDiskParseEnum(nullptr, &list, "/disk_control/disk", 1), -1);
}

// The file is data: an entity naming another file is not read into the entry (which would
// then not be the keyword alone).
TEST(VELSDiskParseEnum, ExternalEntitiesAreNotLoaded) {
    EntryList list;
    ASSERT_EQ(VELSDiskParseEnum(vt::Fixture("disk_action/external_entity.xml").c_str(), &list,
                                "/disk_control/disk", 0),
              0);
    ASSERT_EQ(list.count, 1);
    EXPECT_STREQ(list.pEntries[0].szAction, "NCQ_OFF");
}

TEST(VELSDiskParseEnum, HugeFileIsRefusedUnread) {
    vt::TempDir dir;
    std::string path = dir / "huge.xml";
    vt::WriteFile(path, "<disk_control><disk model=\"ALL\">NCQ_OFF</disk></disk_control>");
    ASSERT_EQ(truncate(path.c_str(), 16L * 1024 * 1024 + 1), 0);
    EntryList list;
    EXPECT_EQ(VELSDiskParseEnum(path.c_str(), &list, "/disk_control/disk", 0), -1);
}

TEST(VELSDiskParseAction, Keywords) {
    struct Case {
        const char *keyword;
        int result, code;
        const char *name;
    } cases[] = {
        {"APM_255", 0, 0, "APM_255"},
        {"ncq_off", 0, 2, "NCQ_OFF"},
        {"Sct_Off", 0, 14, "SCT_OFF"},
        {"WCACHE_OFF", 0, 7, "WCACHE_OFF"},
        {"WCACHE_OFF_DISABLE", 0, 15, "WCACHE_OFF_DISABLE"},
        {"FW_UPGRADE_IN_VXO_UPGRADE", 0, 22, "FW_UPGRADE_IN_VXO_UPGRADE"},
        {"NCQ", -1, 23, ""},
        {"", -1, 23, ""},
        {"NCQ_OFF ", -1, 23, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyword);
        int code = -7;
        char name[32] = "";
        EXPECT_EQ(VELSDiskParseAction(c.keyword, &code, name, sizeof(name)), c.result);
        EXPECT_EQ(code, c.code);
        EXPECT_STREQ(name, c.name);
    }
    int code = 0;
    char name[32];
    EXPECT_EQ(VELSDiskParseAction(nullptr, &code, name, sizeof(name)), -1);
}

TEST(VELSDiskActionVersionMatch, Ranges) {
    struct Case {
        const char *version;
        int build, match;
    } cases[] = {
        {"42000-42218", 42000, 1},
        {"42000-42218", 42218, 1},
        {"42000-42218", 42219, 0},
        {"42000-42218", 41999, 0},
        // A closed range then an open one: both apply.
        {"42000-42218,69057-$", 42100, 1},
        {"42000-42218,69057-$", 70000, 1},
        {"42000-42218,69057-$", 50000, 0},
        // The other order: an open item counts only in the last place.
        {"69057-$,42000-42218", 70000, 0},
        {"69057-$,42000-42218", 42100, 1},
        {"69057-$", 69057, 1},
        {"69057-#", 70000, 0},
        {"", 1, 0},
        {"abc", 1, 0},
        {"1-2,,3-4", 3, 1},
        // The comparison is unsigned: a negative bound is beyond every build.
        {"-1-5", 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.version) + " @ " + std::to_string(c.build));
        EXPECT_EQ(VELSDiskActionVersionMatch(c.version, c.build), c.match);
    }
    EXPECT_EQ(VELSDiskActionVersionMatch(nullptr, 1), 0);
}

} // namespace
