// The compatibility database on fixture files: time lines, firmware and model lookup, broken
// and hostile files. The parts that ask a disk or the appliance are in disk_compat_sbtest.cpp.
#include "support/files.h"
#include "support/fixtures.h"

#include <velshw/disk_compat.h>

#include "disk/velshw_disk_compat_internal.h"
#include "velshw_json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace vt = vels::test;

namespace {

int Status(const std::string &db, const char *model, const char *firmware, int build, int nano) {
    return velshw::DiskCompatStatusFromDb(vt::Fixture("disk_compat/" + db).c_str(), model, firmware,
                                          build, nano);
}

TEST(DiskCompatStatusFromDb, TimeLine) {
    struct Case {
        const char *model, *firmware;
        int build, nano, status;
    } cases[] = {
        // Two builds A = 42000.0 < B = 42218.3: support, unverified, not_support.
        {"WD40EFRX-68N32N0", "82.00A82", 41999, 9, DISK_COMPAT_SUPPORT},
        {"WD40EFRX-68N32N0", "82.00A82", 42000, 0, DISK_COMPAT_UNVERIFIED},
        {"WD40EFRX-68N32N0", "82.00A82", 42218, 2, DISK_COMPAT_UNVERIFIED},
        {"WD40EFRX-68N32N0", "82.00A82", 42218, 3, DISK_COMPAT_NOT_SUPPORT},
        {"WD40EFRX-68N32N0", "82.00A82", 69057, 0, DISK_COMPAT_NOT_SUPPORT},
        // An empty time line has its one interval.
        {"WD40EFRX-68N32N0", "80.00A80", 1, 0, DISK_COMPAT_NOT_SUPPORT},
        // A missing time line counts as empty; an unknown verdict text is "unverified".
        {"WD40EFRX-68N32N0", "81.00A81", 1, 0, DISK_COMPAT_UNVERIFIED},
        // A firmware that is not listed takes "default".
        {"WD40EFRX-68N32N0", "99.99Z99", 42217, 0, DISK_COMPAT_UNVERIFIED},
        {"WD40EFRX-68N32N0", "99.99Z99", 42218, 0, DISK_COMPAT_SUPPORT},
        // Nano numbers are integers: 42218.10 comes after 42218.9.
        {"HAT5300-8T", "SN01", 42218, 8, DISK_COMPAT_SUPPORT},
        {"HAT5300-8T", "SN01", 42218, 9, DISK_COMPAT_UNVERIFIED},
        {"HAT5300-8T", "SN01", 42218, 10, DISK_COMPAT_NOT_SUPPORT},
        {"HAT5300-8T", "SN01", 42218, 11, DISK_COMPAT_NOT_SUPPORT},
        // A model that is no key is found through the first key that matches it as a pattern,
        // anywhere in the model and without case.
        {"ST4000NE001-2MA101", "EN01", 42218, 0, DISK_COMPAT_NOT_SUPPORT},
        {"XST4000NE0", "EN01", 42218, 0, DISK_COMPAT_NOT_SUPPORT},
        {"ST8000VN004", "SC60", 42218, 0, DISK_COMPAT_SUPPORT},
        // A model the database does not list is "unverified".
        {"Samsung SSD 870", "SVT01", 42218, 0, DISK_COMPAT_UNVERIFIED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.firmware + " " + std::to_string(c.build) + "." +
                     std::to_string(c.nano));
        EXPECT_EQ(Status("timeline.db", c.model, c.firmware, c.build, c.nano), c.status);
    }
}

TEST(DiskCompatStatusFromDb, BrokenNodesGiveNoVerdict) {
    struct Case {
        const char *model;
        int status;
    } cases[] = {
        {"TWO-BY-TWO", DISK_COMPAT_UNKNOWN},
        {"NUMBER-VERDICT", DISK_COMPAT_UNKNOWN},
        {"INTERVAL-NOT-OBJECT", DISK_COMPAT_UNKNOWN},
        {"NO-DEFAULT", DISK_COMPAT_UNKNOWN},
        {"TIMELINE-NOT-ARRAY", DISK_COMPAT_UNKNOWN},
        {"MODEL-NOT-OBJECT", DISK_COMPAT_UNKNOWN},
        // Time-line entries that are not version texts are passed over: 42100 is below the
        // one entry left (42218.0), the second interval.
        {"NUMBERS-FOR-VERSIONS", DISK_COMPAT_UNVERIFIED},
        {"BAD-VERSION-TEXT", DISK_COMPAT_UNVERIFIED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(Status("broken_nodes.db", c.model, "1.0", 42100, 0), c.status);
    }
}

TEST(DiskCompatStatusFromDb, BrokenFilesGiveNoVerdict) {
    for (const char *db : {"truncated.db", "two_documents.db", "top_not_object.db",
                           "key_spelled_right.db", "info_not_object.db", "missing.db"}) {
        SCOPED_TRACE(db);
        EXPECT_EQ(Status(db, "WD40EFRX-68N32N0", "82.00A82", 42218, 0), DISK_COMPAT_UNKNOWN);
    }
}

TEST(DiskCompatStatusFromDb, HugeFileIsRefusedUnread) {
    vt::TempDir dir;
    std::string path = dir / "huge.db";
    vt::WriteFile(path, "{\"disk_compatbility_info\": {}}");
    ASSERT_EQ(truncate(path.c_str(), velshw::kJsonMaxBytes + 1), 0);
    EXPECT_EQ(velshw::DiskCompatStatusFromDb(path.c_str(), "X", "1", 1, 0), DISK_COMPAT_UNKNOWN);
}

TEST(DiskCompatVersionParse, Texts) {
    struct Case {
        const char *text;
        int result, build, nano;
    } cases[] = {
        {"42218.3", 0, 42218, 3},
        {"42218", 0, 42218, 0},
        {" 7.10 ", 0, 7, 10},
        {"0.0", 0, 0, 0},
        {"42218.", -1, 0, 0},
        {".3", -1, 0, 0},
        {"", -1, 0, 0},
        {"7.x", -1, 0, 0},
        {"-1.0", -1, 0, 0},
        {"1e3", -1, 0, 0},
        {"2147483648.0", -1, 0, 0},
        {"1.2.3", -1, 0, 0},
        {"2147483647.2147483647", 0, 2147483647, 2147483647},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int build = 0, nano = 0;
        EXPECT_EQ(velshw::DiskCompatVersionParse(c.text, &build, &nano), c.result);
        EXPECT_EQ(build, c.build);
        EXPECT_EQ(nano, c.nano);
    }
}

TEST(DiskCompatUnitNumberCut, Names) {
    struct Case {
        const char *name, *cut;
    } cases[] = {
        {"RX1217-2", "RX1217"},
        {"RX1217", "RX1217"},
        {"DX517-A", "DX517-A"},
        {"RX-12-3", "RX-12-3"},
        {"RX1217-", "RX1217-"},
        {"-7", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char name[32];
        snprintf(name, sizeof(name), "%s", c.name);
        velshw::DiskCompatUnitNumberCut(name);
        EXPECT_STREQ(name, c.cut);
    }
}

json_object *Node(const char *json) {
    return json_tokener_parse(json);
}

TEST(VELSDiskCompatibilityIntervalGet, Results) {
    const char *node = R"({"vxo_ver": ["100.0", "200.0"], "compatibility_interval": [
        {"compatibility": "support"}, {"compatibility": "unverified"},
        {"compatibility": "not_support"}]})";
    struct Case {
        const char *json, *version;
        int result, status;
    } cases[] = {
        {node, "99.99", 0, 1},
        {node, "100.0", 0, 2},
        {node, "200.0", 0, 3},
        // A version that does not convert has no place on the time line (not the oldest).
        {node, "abc", -1, -7},
        {node, "", -1, -7},
        {R"({"vxo_ver": ["1.0"]})", "2.0", -1, -7},
        {R"({})", "2.0", -1, -7},
        {R"({"compatibility_interval": [{}]})", "2.0", 0, 0},
        {R"({"compatibility_interval": [{"compatibility": null}]})", "2.0", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.json) + " @ " + c.version);
        velshw::JsonPtr obj(Node(c.json));
        ASSERT_TRUE(obj);
        int status = -7;
        EXPECT_EQ(VELSDiskCompatibilityIntervalGet(obj.get(), c.version, &status), c.result);
        EXPECT_EQ(status, c.status);
    }
    int status = 0;
    EXPECT_EQ(VELSDiskCompatibilityIntervalGet(nullptr, "1.0", &status), -1);
}

TEST(VELSDiskCompatibilityStringGet, CopiesOnlyWholeStrings) {
    velshw::JsonPtr obj(Node(R"({"s": "abc", "n": 12, "long": "0123456789"})"));
    char out[8] = "x";
    EXPECT_EQ(VELSDiskCompatibilityStringGet(obj.get(), "s", out, sizeof(out)), 0);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(VELSDiskCompatibilityStringGet(obj.get(), "n", out, sizeof(out)), -1);
    EXPECT_EQ(VELSDiskCompatibilityStringGet(obj.get(), "none", out, sizeof(out)), -1);
    // A cut value would name another file.
    EXPECT_EQ(VELSDiskCompatibilityStringGet(obj.get(), "long", out, sizeof(out)), -1);
    EXPECT_STREQ(out, "");
    json_object *array = obj.get();
    VELSDiskCompatibilityArrayGet(obj.get(), "s", &array);
    EXPECT_EQ(array, nullptr);
}

TEST(VELSDiskCompatibilityLatestFirmwareGet, Results) {
    std::string db = vt::Fixture("disk_compat/latest_firmware.db");
    struct Case {
        const char *model;
        int result;
        const char *firmware, *bin;
        int build;
    } cases[] = {
        // The greatest build wins; an equal one later in the file does not replace it;
        // "default" and members without an integer build are passed over.
        {"WD40EFRX-68N32N0", 1, "83.00A83", "a83.bin", 300},
        {"SEAGATE-X", 1, "SN03", "sn03.bin", 3},
        {"NO-BUILD-NUMBERS", 0, "", "", 0},
        {"UNLISTED", 0, "", "", 0},
        {"NO-BIN", -1, "", "", 0},
        {"LONG-BIN", -1, "", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        DISK_COMPAT_FIRMWARE fw = {};
        EXPECT_EQ(VELSDiskCompatibilityLatestFirmwareGet(c.model, db.c_str(), &fw), c.result);
        EXPECT_STREQ(fw.szFirmware, c.firmware);
        EXPECT_STREQ(fw.szFirmBin, c.bin);
        EXPECT_EQ(fw.fwBuildNumber, c.build);
        EXPECT_EQ(fw.reserved1, 0);
        EXPECT_EQ(fw.reserved2, 0);
    }
    DISK_COMPAT_FIRMWARE fw = {};
    for (const char *broken :
         {"truncated.db", "top_not_object.db", "missing.db", "key_spelled_right.db"}) {
        SCOPED_TRACE(broken);
        EXPECT_EQ(
            VELSDiskCompatibilityLatestFirmwareGet(
                "WD40EFRX-68N32N0", vt::Fixture(std::string("disk_compat/") + broken).c_str(), &fw),
            -1);
    }
}

} // namespace
