// Disk identification, expansion-unit lists and device-mapper slaves read from fabricated sysfs
// and /proc trees, in the shape a real kernel shows, under a temporary root.
#include "hardware/disk_tree.h"
#include "support/files.h"
#include "support/log_capture.h"

#include <velshw/disk_dev.h>
#include <vlibc/error.h>
#include <vlibc/list.h>

#include <gtest/gtest.h>

#include <string>

#include "disk/velshw_disk_sysfs_internal.h"

namespace vt = vels::test;

namespace {

class DiskIdent : public ::testing::Test {
  protected:
    vt::TempDir dir_{"vels-disk-ident"};
    const std::string root_ = dir_.path();
    const char *root() const { return root_.c_str(); }

    void ProcDevices(const std::string &content) {
        vt::WriteFile(root_ + "/proc/devices", content);
    }
    void EunitHost(int host, const std::string &list) {
        vt::WriteFile(root_ + "/sys/class/scsi_host/host" + std::to_string(host) + "/vels_pm_info",
                      "vels_device_list=\"" + list + "\"\n");
    }
    std::string EunitList(int test, int size, int *rc) {
        std::string buf(static_cast<size_t>(size), 'x');
        *rc = velshw::EunitDiskListGet(test, buf.data(), size, root());
        return std::string(buf.c_str());
    }
};

using DiskModelGet = DiskIdent;
using DiskVendorRead = DiskIdent;
using DiskIsSSD = DiskIdent;
using DiskIsMv1475Driver = DiskIdent;
using EunitDiskListGet = DiskIdent;
using DiskDmSlavesGet = DiskIdent;
using DiskIsDeviceMapper = DiskIdent;

TEST_F(DiskModelGet, ModelTrimmed) {
    vt::SataDisk({.name = "sda", .model = "  WDC WD40EFRX-68N32N0   "}, root_);
    char model[128];
    ASSERT_EQ(velshw::DiskModelGet("/dev/sda", model, sizeof(model), root()), 0);
    EXPECT_STREQ(model, "WDC WD40EFRX-68N32N0");
    ASSERT_EQ(velshw::DiskModelGet("sda", model, sizeof(model), root()), 0);
    EXPECT_STREQ(model, "WDC WD40EFRX-68N32N0");
    EXPECT_EQ(velshw::DiskModelGet("/dev/sdz", model, sizeof(model), root()), -1);
    EXPECT_TRUE(vt::LoggedContains("Failed to open " + root_ + "/sys/block/sdz/device/model"));
    EXPECT_EQ(velshw::DiskModelGet("/dev/sda", model, 0, root()), -1);
}

TEST_F(DiskVendorRead, GuessesForAtaDisks) {
    struct Case {
        const char *name, *vendor, *model, *want;
    } cases[] = {
        {"sda", "ATA     ", "WDC WD40EFRX-68N32N0", "Western Digital"},
        {"sdb", "ATA     ", "ST4000VN008-2DR166", "Seagate"},
        {"sdc", "ATA     ", "xFIREBALLx", "Quantum"},
        {"sdd", "ATA     ", "hitachi hds5c3020", "Hitachi"},
        {"sde", "ATA     ", "QEMU HARDDISK", "ATA     "},
        {"sdf", "QEMU    ", "QEMU HARDDISK", "QEMU    "},
        {"sdg", "Velstrom", "HAT5300-4T", "Velstrom"},
    };
    int host = 0;
    for (const auto &c : cases)
        vt::SataDisk({.name = c.name, .host = host++, .vendor = c.vendor, .model = c.model}, root_);
    for (const auto &c : cases) {
        char vendor[64];
        ASSERT_EQ(velshw::DiskVendorRead(c.name, vendor, sizeof(vendor), root()), 0) << c.name;
        EXPECT_STREQ(vendor, c.want) << c.name;
    }
    char vendor[64];
    EXPECT_EQ(velshw::DiskVendorRead("/dev/sdz", vendor, sizeof(vendor), root()), -1);
    EXPECT_EQ(VLIBCErrGet(), 0x0700);
}

TEST_F(DiskIsSSD, RotationalFile) {
    vt::SataDisk({.name = "sda", .host = 0, .rotational = "0\n"}, root_);
    vt::SataDisk({.name = "sdb", .host = 1, .rotational = "1\n"}, root_);
    vt::SataDisk({.name = "sdc", .host = 2, .rotational = ""}, root_);
    EXPECT_EQ(velshw::DiskIsSSD("/dev/sda", root()), 1);
    EXPECT_EQ(velshw::DiskIsSSD("/dev/sdb", root()), 0);
    EXPECT_EQ(velshw::DiskIsSSD("/dev/sdc", root()), 1); // an empty file counts as SSD
    EXPECT_EQ(velshw::DiskIsSSD("/dev/sdz", root()), -1);
    EXPECT_EQ(velshw::DiskIsSSD("sda", root()), -1);
    EXPECT_TRUE(vt::LoggedContains("Can't parse Node name from sda"));
    EXPECT_EQ(velshw::DiskIsSSD(nullptr, root()), -1);
}

// The whole line read must be the driver's name, not its beginning.
TEST_F(DiskIsMv1475Driver, WholeLineCompared) {
    vt::SataDisk({.name = "sda", .host = 0, .driver = "mv14xx"}, root_);
    vt::SataDisk({.name = "sdb", .host = 1, .driver = "mv14xx_extra"}, root_);
    vt::SataDisk({.name = "sdc", .host = 2, .driver = "mvSata"}, root_);
    vt::SataDisk({.name = "sdd", .host = 3, .driver = "ahci"}, root_);
    vt::SataDisk({.name = "sde", .host = 4, .driver = "mv"}, root_);
    struct Case {
        const char *disk;
        int mv1475, mvSoc;
    } cases[] = {
        {"/dev/sda", 1, 0}, {"/dev/sdb", 0, 0}, {"/dev/sdc", 0, 1},
        {"/dev/sdd", 0, 0}, {"/dev/sde", 0, 0}, {"/dev/sdz", -1, -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(velshw::DiskIsMv1475Driver(c.disk, root()), c.mv1475) << c.disk;
        EXPECT_EQ(velshw::DiskIsMvSocDriver(c.disk, root()), c.mvSoc) << c.disk;
    }
}

TEST_F(EunitDiskListGet, ListsOfTheHosts) {
    vt::MkdirP(root_ + "/sys/class/scsi_host");
    int rc = 0;
    EXPECT_EQ(EunitList(0, 1024, &rc), "");
    EXPECT_EQ(rc, -1);
    vt::MkdirP(root_ + "/sys/class/scsi_host/host0");
    EunitHost(1, "/dev/sdq,/dev/sdr,/dev/sds");
    EunitHost(2, "/dev/sdt,/dev/sd1x,/dev/sdu");
    EunitHost(3, "/dev/sdabcdefghijklmnop,/dev/sdv");
    vt::WriteFile(root_ + "/sys/class/scsi_host/other/vels_pm_info",
                  "vels_device_list=\"/dev/sdw\"\n");
    // The last item counts without a comma; reading a list stops at a bad item.
    EXPECT_EQ(EunitList(0, 1024, &rc), "sdq sdr sds sdt ");
    EXPECT_EQ(rc, 0);
    // Each name needs its blank and the terminator.
    EXPECT_EQ(EunitList(0, 17, &rc), "sdq sdr sds sdt ");
    EXPECT_EQ(rc, 0);
    EunitList(0, 16, &rc);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(VLIBCErrGet(), 0xBE00);
    EXPECT_EQ(velshw::EunitDiskListGet(0, nullptr, 10, root()), -1);
}

void NoWait(unsigned) {}

TEST_F(DiskDmSlavesGet, SlavesOfADeviceMapperDevice) {
    ProcDevices("Character devices:\n  1 mem\n\nBlock devices:\n  8 sd\n253 device-mapper\n");
    vt::SataDisk({.name = "sda", .host = 0, .dev = "8:0"}, root_);
    vt::SataDisk({.name = "sdb", .host = 1, .dev = "8:16"}, root_);
    vt::DmDevice("dm-0", "253:0", {"sda", "sdb"}, true, root_);
    EXPECT_EQ(velshw::DiskIsDeviceMapper("/dev/dm-0", root()), 1);
    EXPECT_EQ(velshw::DiskIsDeviceMapper("/dev/sda", root()), 0);
    EXPECT_EQ(velshw::DiskIsDeviceMapper("/dev/sdz", root()), 0);
    VLIBSZLIST *list = nullptr;
    ASSERT_EQ(velshw::DiskDmSlavesGet("/dev/dm-0", &list, NoWait, root()), 0);
    vlibc::SzListPtr owner(list);
    ASSERT_EQ(list->count, 2);
    VLIBCSzListSort(list, LIST_SORTED);
    EXPECT_STREQ(VLIBCSzListGet(list, 0), "sda");
    EXPECT_STREQ(VLIBCSzListGet(list, 1), "sdb");
    VLIBSZLIST *self = nullptr;
    ASSERT_EQ(velshw::DiskDmSlavesGet("/dev/sda3", &self, NoWait, root()), 0);
    vlibc::SzListPtr selfOwner(self);
    ASSERT_EQ(self->count, 1);
    EXPECT_STREQ(VLIBCSzListGet(self, 0), "sda");
}

unsigned g_waits = 0;
void CountWait(unsigned) {
    g_waits++;
}

TEST_F(DiskDmSlavesGet, ThreeSlavesRetriedThenRefused) {
    ProcDevices("Block devices:\n253 device-mapper\n");
    for (int i = 0; i < 3; i++)
        vt::SataDisk({.name = std::string("sd") + static_cast<char>('a' + i), .host = i}, root_);
    vt::DmDevice("dm-1", "253:1", {"sda", "sdb", "sdc"}, true, root_);
    vt::DmDevice("dm-2", "253:2", {}, false, root_);
    VLIBSZLIST *list = nullptr;
    g_waits = 0;
    EXPECT_EQ(velshw::DiskDmSlavesGet("/dev/dm-1", &list, CountWait, root()), -1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(g_waits, 21u); // 22 attempts, one wait between each
    EXPECT_TRUE(vt::LoggedContains("Failed to opendir " + root_ + "/sys/block/dm-1/slaves/"));
    g_waits = 0;
    EXPECT_EQ(velshw::DiskDmSlavesGet("/dev/dm-2", &list, CountWait, root()), -1);
    EXPECT_EQ(g_waits, 0u);
    EXPECT_TRUE(
        vt::LoggedContains("slave path is not existed: " + root_ + "/sys/block/dm-2/slaves/"));
    EXPECT_EQ(VELSDiskDmSlavesGet(nullptr, &list), -1);
    EXPECT_EQ(VELSDiskDmSlavesGet("/dev/dm-1", nullptr), -1);
}

// Kernel files that are empty, hold garbage or loop get the failure value.
TEST_F(DiskIsDeviceMapper, BadKernelFiles) {
    ProcDevices("Block devices:\n253 device-mapper\n");
    vt::SataDisk({.name = "sda", .dev = "garbage"}, root_);
    vt::SataDisk({.name = "sdb", .host = 1, .dev = ""}, root_);
    vt::Symlink("loop", root_ + "/sys/block/loop");
    EXPECT_EQ(velshw::DiskIsDeviceMapper("/dev/sda", root()), 0);
    EXPECT_TRUE(vt::LoggedContains("content is not major:minor : garbage"));
    EXPECT_EQ(velshw::DiskIsDeviceMapper("/dev/sdb", root()), 0);
    EXPECT_EQ(velshw::DiskIsDeviceMapper("/dev/loop", root()), 0);
    char model[64];
    EXPECT_EQ(velshw::DiskModelGet("/dev/loop", model, sizeof(model), root()), -1);
    EXPECT_EQ(velshw::DiskIsSSD("/dev/loop", root()), -1);
    vt::WriteFile(
        root_ + "/sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/model", "");
    EXPECT_EQ(velshw::DiskModelGet("/dev/sda", model, sizeof(model), root()), -1);
    EXPECT_TRUE(vt::LoggedContains("Failed get disk model"));
}

} // namespace
