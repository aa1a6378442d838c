// Disks of expansion units: their location and enclosure name through the expansion-unit
// library's host records (fabricated unit hosts with a BIOS stand-in that allows units).
#include "hardware/ebox_fixture.h"
#include "support/files.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <velshw/disk.h>
#include <velshw/disk_port.h>

#include <gtest/gtest.h>

namespace vt = vels::test;

namespace {

class DiskEunit : public vt::EboxTest {
  protected:
    void SetUp() override {
        vt::EboxTest::SetUp();
        if (IsSkipped())
            return;
        // eSATA port 16 (sdq): its two-letter disks sit in units behind it.
        vt::WriteSettings("/etc.defaults/velsinfo.conf",
                          {{"usbportcfg", "0x300000"}, {"esataportcfg", "0x10000"}});
        AddHost("host3", vt::ChipFamily::k3xxx,
                vt::EboxInfo("3726", "0", "TM3733", "/dev/sdqa,/dev/sdqb,/dev/sdqc", "ata3"));
        vt::WriteFile("/tmp/eunitseq", "eunitseq=\"sdqa\"\n");
    }
};

TEST_F(DiskEunit, LocationFromTheUnitsDiskList) {
    struct Case {
        const char *disk;
        int index, unit, partition;
    } cases[] = {
        {"/dev/sdqa", 1, 17, 0},
        {"/dev/sdqb", 2, 17, 0},
        {"sdqc2", 3, 17, 2},
    };
    for (const auto &c : cases) {
        DISK_PATH_INFO info;
        ASSERT_EQ(VELSDiskPathParse(c.disk, &info), 0) << c.disk;
        EXPECT_EQ(info.container, DISK_CONTAINER_EUNIT) << c.disk;
        EXPECT_EQ(info.index, c.index) << c.disk;
        EXPECT_EQ(info.unitNum, c.unit) << c.disk;
        EXPECT_EQ(info.partition, c.partition) << c.disk;
        EXPECT_EQ(info.slot, -1) << c.disk;
    }
}

TEST_F(DiskEunit, EnclosureNameOfAUnitDisk) {
    char name[32] = {};
    ASSERT_EQ(VELSDiskLocateHostGet("/dev/sdqb1", name, sizeof(name), 0), 0);
    EXPECT_STREQ(name, "TM3733-1");
    ASSERT_EQ(VELSDiskLocateHostGetNoCheck("/dev/sdqc", name, sizeof(name), 1), 0);
    EXPECT_STREQ(name, "TM3733-1");
}

} // namespace
