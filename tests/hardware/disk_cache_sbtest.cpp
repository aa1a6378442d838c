// The storage service's attribute cache under /run/velsstorage/disks and the SCT support file, in
// the appliance sandbox (the disk-status debug parsers, which read no file, are tested in
// disk_status_parse_test.cpp).
#include "support/files.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <velshw/disk.h>
#include <velshw/disk_cache.h>
#include <velshw/disk_status.h>
#include <vlibc/error.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vt = vels::test;

namespace {

const std::string kDir = "/run/velsstorage/disks/";

void Attr(const std::string &disk, const std::string &attr, const std::string &value) {
    vt::WriteFile(kDir + disk + "/" + attr, value);
}

TEST(VELSDiskCacheIntGet, Values) {
    VELS_REQUIRE_SANDBOX();
    Attr("sda", "mask_serial", "1\n");
    Attr("sda", "temperature", "  37");
    Attr("sda", "garbage", "abc\n");
    Attr("sda", "empty", "");
    Attr("sda", "big", "99999999999\n");
    Attr("sda", "negative", "-5\n");
    struct Case {
        const char *attr;
        int rc;
        int value;
        int code;
    } cases[] = {
        {"mask_serial", 0, 1, 0},
        {"temperature", 0, 37, 0},
        {"negative", 0, -5, 0},
        {"garbage", -1, 0, ERR_READ_FAILED},
        {"empty", -1, 0, ERR_READ_FAILED},
        {"big", -1, 0, ERR_READ_FAILED},
        {"missing", -1, 0, 0x0700},
    };
    for (const auto &c : cases) {
        int value = 0;
        VLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(VELSDiskCacheIntGet("/dev/sda", c.attr, &value), c.rc) << c.attr;
        EXPECT_EQ(value, c.value) << c.attr;
        EXPECT_EQ(VLIBCErrGet(), c.code) << c.attr;
    }
    long long big = 0;
    ASSERT_EQ(VELSDiskCacheLongGet("/dev/sda", "big", &big), 0);
    EXPECT_EQ(big, 99999999999LL);
    int value;
    EXPECT_EQ(VELSDiskCacheIntGet(nullptr, "x", &value), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EXPECT_EQ(VELSDiskCacheIntGet("/dev/sdb", "mask_serial", &value), -1);
    EXPECT_EQ(VLIBCErrGet(), 0x0700); // no directory for the disk
    EXPECT_EQ(VELSDiskCacheIntGet("sda", "mask_serial", &value), -1);
    EXPECT_EQ(VELSDiskCacheIntGet("/dev/../sda", "mask_serial", &value), -1);
}

// Only root-owned regular files are trusted, and links are not followed.
TEST(VELSDiskCacheFileOpen, UntrustedFilesRefused) {
    VELS_REQUIRE_SANDBOX();
    Attr("sda", "real", "7\n");
    ASSERT_EQ(symlink((kDir + "sda/real").c_str(), (kDir + "sda/link").c_str()), 0);
    Attr("sda", "foreign", "7\n");
    ASSERT_EQ(chown((kDir + "sda/foreign").c_str(), 1000, 1000), 0);
    Attr("sda", "open", "7\n");
    ASSERT_EQ(chmod((kDir + "sda/open").c_str(), 0666), 0);
    vt::MkdirP(kDir + "sda/dir");
    int value = 0;
    EXPECT_EQ(VELSDiskCacheIntGet("/dev/sda", "real", &value), 0);
    EXPECT_EQ(value, 7);
    for (const char *attr : {"link", "foreign", "open", "dir"}) {
        EXPECT_EQ(VELSDiskCacheFileOpen("/dev/sda", attr), nullptr) << attr;
        EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED) << attr;
    }
    EXPECT_EQ(VELSDiskCacheFileOpen("/dev/sda", "../sdb/x"), nullptr);
}

TEST(VELSDiskCacheStrGet, TextKeptWithItsLineEnd) {
    VELS_REQUIRE_SANDBOX();
    Attr("sda", "vendor", "Velstrom\n");
    Attr("sda", "long", std::string(300, 'x'));
    char buf[64];
    ASSERT_EQ(VELSDiskCacheStrGet("/dev/sda", "vendor", buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "Velstrom\n");
    ASSERT_EQ(VELSDiskCacheStrGet("/dev/sda", "vendor", buf, 4), 0);
    EXPECT_STREQ(buf, "Vel");
    char big[512];
    ASSERT_EQ(VELSDiskCacheStrGet("/dev/sda", "long", big, sizeof(big)), 0);
    EXPECT_EQ(std::string(big).size(), 255u); // one read of at most 255 bytes
    EXPECT_EQ(VELSDiskCacheStrGet("/dev/sda", "missing", buf, sizeof(buf)), -1);
    EXPECT_EQ(VLIBCErrGet(), 0x0700);
    EXPECT_EQ(VELSDiskCacheStrGet("/dev/sda", "vendor", buf, 0), -1);
}

// A missing file means "not cached" (1), which the bundle-SSD test relies on.
TEST(VELSDiskAttrStrFromCacheGet, KindsAndMissingFiles) {
    VELS_REQUIRE_SANDBOX();
    Attr("sda", "model", "HAT5300-4T\n");
    Attr("sda", "serial", "ZX1234");
    Attr("sda", "is_bundle_ssd", "1");
    Attr("sda", "type", "HDD");
    struct Case {
        const char *disk;
        int kind;
        int rc;
        const char *value;
    } cases[] = {
        {"/dev/sda", 0, 0, "HAT5300-4T\n"},
        {"/dev/sda", 1, 0, "ZX1234"},
        {"/dev/sda", 2, 0, "1"},
        {"/dev/sda", 3, 0, "HDD"},
        {"/dev/sdb", 0, 1, ""},
        {"/dev/sda", 4, -1, "unchanged"},
        {"sda", 0, -1, "unchanged"},
    };
    for (const auto &c : cases) {
        char buf[64] = "unchanged";
        EXPECT_EQ(VELSDiskAttrStrFromCacheGet(c.disk, c.kind, buf, sizeof(buf)), c.rc)
            << c.disk << c.kind;
        EXPECT_STREQ(buf, c.value) << c.disk << c.kind;
    }
    EXPECT_TRUE(vt::SyslogContains("Unknown cache file type: 4"));
    EXPECT_TRUE(vt::SyslogContains("Failed ot parse device name from sda"));
    char buf[4];
    ASSERT_EQ(VELSDiskAttrStrFromCacheGet("/dev/sda", 0, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "HAT");
    EXPECT_EQ(VELSDiskAttrStrFromCacheGet(nullptr, 0, buf, sizeof(buf)), -1);
    EXPECT_TRUE(vt::SyslogContains("Invalid input argument"));
}

TEST(VELSDiskSctCmdSupportGet, CachedNumber) {
    VELS_REQUIRE_SANDBOX();
    Attr("sda", "sct_cmd_support", "1\n");
    Attr("sdb", "sct_cmd_support", "0\n");
    Attr("sdc", "sct_cmd_support", "yes\n");
    EXPECT_EQ(VELSDiskSctCmdSupportGet("/dev/sda"), 1);
    EXPECT_EQ(VELSDiskSctCmdSupportGet("/dev/sdb"), 0);
    EXPECT_EQ(VELSDiskSctCmdSupportGet("/dev/sdc"), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_READ_FAILED);
    EXPECT_EQ(VELSDiskSctCmdSupportGet("/dev/sdd"), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_OPEN_FAILED);
    EXPECT_EQ(VELSDiskSctCmdSupportGet(nullptr), 0);
}

// A device name longer than the 31 bytes the readers hold is refused, never cut to the name of
// the disk whose cache it would then read.
TEST(DiskCacheReaders, NameTooLongForItsFieldIsRefused) {
    VELS_REQUIRE_SANDBOX();
    const std::string fits(31, 'n');
    Attr(fits, "mask_serial", "1\n");
    Attr(fits, "model", "HAT5300-4T\n");
    Attr(fits, "sct_cmd_support", "1\n");
    const std::string fitting = "/dev/" + fits;
    const std::string tooLong = fitting + "x";
    int value = 0;
    EXPECT_EQ(VELSDiskCacheIntGet(fitting.c_str(), "mask_serial", &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(VELSDiskSctCmdSupportGet(fitting.c_str()), 1);
    char buf[64] = "unchanged";
    EXPECT_EQ(VELSDiskAttrStrFromCacheGet(fitting.c_str(), 0, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "HAT5300-4T\n");

    value = 0;
    EXPECT_EQ(VELSDiskCacheIntGet(tooLong.c_str(), "mask_serial", &value), -1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(VELSDiskSctCmdSupportGet(tooLong.c_str()), 0);
    snprintf(buf, sizeof(buf), "unchanged");
    EXPECT_EQ(VELSDiskAttrStrFromCacheGet(tooLong.c_str(), 0, buf, sizeof(buf)), -1);
    EXPECT_TRUE(vt::SyslogContains("Failed ot parse device name from " + tooLong));
    EXPECT_EQ(VELSDiskIsMaskSerial(tooLong.c_str()), 0);
}

} // namespace
