// Disk identification, ports and device-mapper slaves on fabricated sysfs trees in the shape a
// real kernel shows (each case in its own appliance sandbox).
#include "hardware/disk_tree.h"
#include "support/files.h"
#include "support/sandbox.h"
#include "support/syslog.h"

#include <velshw/disk.h>
#include <velshw/disk_dev.h>
#include <velshw/disk_port.h>
#include <velshw/disk_status.h>
#include <velshw/smart.h>
#include <vlibc/error.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "velshw_disk_dev_internal.h"

namespace vt = vels::test;

namespace {

constexpr const char *kVelsinfo = "/etc.defaults/velsinfo.conf";

// Four internal bays (sda-sdd), an eSATA port at sdq, USB ports at sdu and sdv.
void PortMasks(const std::vector<std::pair<std::string, std::string>> &extra = {}) {
    std::vector<std::pair<std::string, std::string>> s = {
        {"internalportcfg", "0xf"}, {"esataportcfg", "0x10000"}, {"usbportcfg", "0x300000"}};
    for (const auto &e : extra) {
        auto same = [&e](const auto &kv) { return kv.first == e.first; };
        std::erase_if(s, same);
        s.push_back(e);
    }
    vt::WriteSettings(kVelsinfo, s);
}

void EunitHost(int host, const std::string &list) {
    vt::WriteFile("/sys/class/scsi_host/host" + std::to_string(host) + "/vels_pm_info",
                  "vels_device_list=\"" + list + "\"\n");
}

std::string EunitList(int test = 0, int size = 1024, int *rc = nullptr) {
    std::string buf(static_cast<size_t>(size), 'x');
    int r = VELSEunitDiskListGet(test, buf.data(), size);
    if (rc != nullptr)
        *rc = r;
    return std::string(buf.c_str());
}

TEST(VELSDiskModelGet, ModelTrimmed) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    vt::SataDisk({.name = "sda", .model = "  WDC WD40EFRX-68N32N0   "});
    char model[128];
    ASSERT_EQ(VELSDiskModelGet("/dev/sda", model, sizeof(model)), 0);
    EXPECT_STREQ(model, "WDC WD40EFRX-68N32N0");
    ASSERT_EQ(VELSDiskModelGet("sda", model, sizeof(model)), 0);
    EXPECT_STREQ(model, "WDC WD40EFRX-68N32N0");
    EXPECT_EQ(VELSDiskModelGet("/dev/sdz", model, sizeof(model)), -1);
    EXPECT_TRUE(vt::SyslogContains("Failed to open /sys/block/sdz/device/model"));
    EXPECT_EQ(VELSDiskModelGet("/dev/sda", model, 0), -1);
}

TEST(VELSDiskVendorRead, GuessesForAtaDisks) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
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
        vt::SataDisk({.name = c.name, .host = host++, .vendor = c.vendor, .model = c.model});
    for (const auto &c : cases) {
        char vendor[64];
        ASSERT_EQ(VELSDiskVendorRead(c.name, vendor, sizeof(vendor)), 0) << c.name;
        EXPECT_STREQ(vendor, c.want) << c.name;
    }
    char vendor[64];
    EXPECT_EQ(VELSDiskVendorRead("/dev/sdz", vendor, sizeof(vendor)), -1);
    EXPECT_EQ(VLIBCErrGet(), 0x0700);
}

TEST(VELSDiskVendorGet, CacheFirst) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    vt::SataDisk({.name = "sda", .vendor = "ATA     ", .model = "WDC WD40EFRX"});
    char vendor[64];
    ASSERT_EQ(VELSDiskVendorGet("/dev/sda", vendor, sizeof(vendor)), 0);
    EXPECT_STREQ(vendor, "Western Digital");
    vt::WriteFile("/run/velsstorage/disks/sda/vendor", "Velstrom");
    ASSERT_EQ(VELSDiskVendorGet("/dev/sda", vendor, sizeof(vendor)), 0);
    EXPECT_STREQ(vendor, "Velstrom");
    EXPECT_EQ(VELSDiskIsVels("/dev/sda"), 1);
    EXPECT_EQ(VELSDiskIsVels(nullptr), -1);
    EXPECT_EQ(VELSDiskVendorGet("/dev/sdz", vendor, sizeof(vendor)), -1);
}

TEST(VELSDiskIsSSD, RotationalFile) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    vt::SataDisk({.name = "sda", .host = 0, .rotational = "0\n"});
    vt::SataDisk({.name = "sdb", .host = 1, .rotational = "1\n"});
    vt::SataDisk({.name = "sdc", .host = 2, .rotational = ""});
    EXPECT_EQ(VELSDiskIsSSD("/dev/sda"), 1);
    EXPECT_EQ(VELSDiskIsSSD("/dev/sdb"), 0);
    EXPECT_EQ(VELSDiskIsSSD("/dev/sdc"), 1); // an empty file counts as SSD
    EXPECT_EQ(VELSDiskIsSSD("/dev/sdz"), -1);
    EXPECT_EQ(VELSDiskIsSSD("sda"), -1);
    EXPECT_TRUE(vt::SyslogContains("Can't parse Node name from sda"));
    EXPECT_EQ(VELSDiskIsSSD(nullptr), -1);
}

// The whole line read must be the driver's name, not its beginning.
TEST(VELSDiskIsMv1475Driver, WholeLineCompared) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    vt::SataDisk({.name = "sda", .host = 0, .driver = "mv14xx"});
    vt::SataDisk({.name = "sdb", .host = 1, .driver = "mv14xx_extra"});
    vt::SataDisk({.name = "sdc", .host = 2, .driver = "mvSata"});
    vt::SataDisk({.name = "sdd", .host = 3, .driver = "ahci"});
    vt::SataDisk({.name = "sde", .host = 4, .driver = "mv"});
    struct Case {
        const char *disk;
        int mv1475, mvSoc;
    } cases[] = {
        {"/dev/sda", 1, 0}, {"/dev/sdb", 0, 0}, {"/dev/sdc", 0, 1},
        {"/dev/sdd", 0, 0}, {"/dev/sde", 0, 0}, {"/dev/sdz", -1, -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(VELSDiskIsMv1475Driver(c.disk), c.mv1475) << c.disk;
        EXPECT_EQ(VELSDiskIsMvSocDriver(c.disk), c.mvSoc) << c.disk;
    }
}

TEST(VELSDiskPortTypeGet, ByMasksAndNames) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    PortMasks();
    EunitHost(7, "/dev/sdqa,/dev/sdqb");
    struct Case {
        const char *disk;
        int type;
    } cases[] = {
        {"sda", 1},
        {"/dev/sdb3", 1},
        {"/dev/sdd", 1},
        // sdq is not in the unit's list; "sdqa" is, and must not count for sdq.
        {"sdq", 2},
        {"/dev/sdqa", 3},
        {"sdqa1", 3},
        {"sdu", 4},
        {"/dev/sdv2", 4},
        {"sdx", 8},
        {"velsboot1", 5},
        {"/dev/velsboot2", 5},
        {"isda", 6},
        {"mmcblk0p1", 9},
        {"sysd1", 11},
        {"md0", 0},
        {"dm-0", 0},
        {"sd", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VELSDiskPortTypeGet(c.disk), c.type) << c.disk;
    EXPECT_EQ(VELSDiskPortTypeGet(nullptr), 0);
}

TEST(VELSDiskPortTypeByName, EsataDiskListedByAUnit) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    PortMasks();
    EunitHost(3, "/dev/sdq");
    EXPECT_EQ(VELSDiskPortTypeByName("sdq"), 3);
    EXPECT_EQ(VELSDiskPortTypeByName("sdr"), 8);
}

TEST(VELSDiskPortTypeByName, TwoLettersBehindTheFirstEsataPort) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings(kVelsinfo, {{"usbportcfg", "0x1000"}, {"esataportcfg", "0x1"}});
    EXPECT_EQ(VELSDiskPortTypeByName("sdab"), 3);
    EXPECT_EQ(VELSDiskPortTypeByName("sdbb"), 8);
}

// Indices from 64 on have no bit in a 64-bit mask.
TEST(VELSDiskPortTypeByName, IndicesBeyondTheMask) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings(kVelsinfo, {{"usbportcfg", "0x1"},
                                  {"internalportcfg", "0x7fffffffffffffff"},
                                  {"cacheportcfg", "0x8000000000000000"}});
    EXPECT_EQ(VELSDiskPortTypeByName("sdbk"), 1); // index 62
    EXPECT_EQ(VELSDiskPortTypeByName("sdbl"), 7); // index 63, bit 63 of the cache mask
    EXPECT_EQ(VELSDiskPortTypeByName("sdbm"), 8); // index 64
    EXPECT_EQ(VELSDiskPortTypeByName("sdcm"), 8); // index 90
    EXPECT_EQ(VELSDiskPortTypeByName("sdam"), 1); // index 38, beyond the 32 low bits
}

TEST(VELSDiskPortTypeByName, NoUsbMask) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings(kVelsinfo, {{"internalportcfg", "0xf"}});
    EXPECT_EQ(VELSDiskPortTypeByName("sda"), 0);
    EXPECT_TRUE(vt::SyslogContains("Get usbportcfg key from /etc.defaults/velsinfo.conf Error"));
}

TEST(VELSEunitDiskListGet, ListsOfTheHosts) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    int rc = 0;
    EXPECT_EQ(EunitList(0, 1024, &rc), "");
    EXPECT_EQ(rc, -1);
    vt::MkdirP("/sys/class/scsi_host/host0");
    EunitHost(1, "/dev/sdq,/dev/sdr,/dev/sds");
    EunitHost(2, "/dev/sdt,/dev/sd1x,/dev/sdu");
    EunitHost(3, "/dev/sdabcdefghijklmnop,/dev/sdv");
    vt::WriteFile("/sys/class/scsi_host/other/vels_pm_info", "vels_device_list=\"/dev/sdw\"\n");
    // The last item counts without a comma; reading a list stops at a bad item.
    EXPECT_EQ(EunitList(0, 1024, &rc), "sdq sdr sds sdt ");
    EXPECT_EQ(rc, 0);
    // Each name needs its blank and the terminator.
    EXPECT_EQ(EunitList(0, 17, &rc), "sdq sdr sds sdt ");
    EXPECT_EQ(rc, 0);
    EunitList(0, 16, &rc);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(VLIBCErrGet(), 0xBE00);
    EXPECT_EQ(VELSEunitDiskListGet(0, nullptr, 10), -1);
}

TEST(VELSEunitDiskListGet, OpenTestSkipsMissingDevices) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    EunitHost(1, "/dev/sdq,/dev/sdr");
    vt::WriteFile("/dev/sdr", "");
    int rc = 0;
    EXPECT_EQ(EunitList(1, 1024, &rc), "sdr ");
    EXPECT_EQ(rc, 0);
}

TEST(VELSDiskPathParse, Locations) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    PortMasks({{"esataportcfg", "0x10004"}});
    EunitHost(1, "/dev/sdc");
    struct Case {
        const char *disk;
        int index, container, unit, partition, slot;
    } cases[] = {
        {"sda", 1, 0x01, 0, 0, -1},
        {"/dev/sda1", 1, 0x01, 0, 1, -1},
        {"sda1", 1, 0x01, 0, 1, -1},
        {"/dev/sdd10", 4, 0x01, 0, 10, -1},
        {"sdq", 17, 0x08, 0, 0, -1},
        {"sdc", 3, 0x02, 3, 0, -1}, // a unit disk of one letter: unit 3, index 3
        {"sdu", 21, 0x04, 0, 0, -1},
        {"sdx", 24, 0x04, 0, 0, -1},
        {"sysd2p1", 2, 0x80, 0, 1, -1},
    };
    for (const auto &c : cases) {
        DISK_PATH_INFO info;
        memset(&info, 0x55, sizeof(info));
        ASSERT_EQ(VELSDiskPathParse(c.disk, &info), 0) << c.disk;
        EXPECT_EQ(info.index, c.index) << c.disk;
        EXPECT_EQ(info.container, c.container) << c.disk;
        EXPECT_EQ(info.unitNum, c.unit) << c.disk;
        EXPECT_EQ(info.partition, c.partition) << c.disk;
        EXPECT_EQ(info.slot, c.slot) << c.disk;
    }
    DISK_PATH_INFO info;
    EXPECT_EQ(VELSDiskPathParse("md0", &info), -1);
    EXPECT_TRUE(vt::SyslogContains("bad paramters: unknown device, disk path: md0"));
    EXPECT_EQ(VELSDiskPathParse(nullptr, &info), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    int container = 0;
    ASSERT_EQ(VELSDiskContainerGet("/dev/sdu1", &container), 0);
    EXPECT_EQ(container, 0x04);
    EXPECT_EQ(VELSDiskContainerGet(nullptr, &container), -1);
}

TEST(VELSDiskLocateHostGet, NamesOfEnclosures) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    PortMasks({{"upnpmodelname", "VX1621+"}});
    char buf[64] = "untouched";
    ASSERT_EQ(VELSDiskLocateHostGet("/dev/sda", buf, sizeof(buf), 0), 0);
    EXPECT_STREQ(buf, "untouched");
    ASSERT_EQ(VELSDiskLocateHostGet("/dev/sda", buf, sizeof(buf), 1), 0);
    EXPECT_STREQ(buf, "VX1621+");
    // A unit disk whose unit the expansion-unit library cannot name.
    EunitHost(1, "/dev/sdqa");
    ASSERT_EQ(VELSDiskLocateHostGetNoCheck("/dev/sdqa1", buf, sizeof(buf), 0), 0);
    EXPECT_STREQ(buf, "Enclosure-17");
    EXPECT_EQ(VELSDiskLocateHostGet("md0", buf, sizeof(buf), 1), -1);
}

TEST(VELSDiskLocateHostGet, NoModelName) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    PortMasks();
    char buf[64];
    EXPECT_EQ(VELSDiskLocateHostGet("/dev/sda", buf, sizeof(buf), 1), -1);
    EXPECT_TRUE(
        vt::SyslogContains("Failed to get value of upnpmodelname in /etc.defaults/velsinfo.conf"));
}

TEST(VELSDiskPortEnum, NamesOfAPortType) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    PortMasks();
    int host = 0;
    for (const char *n : {"sdb", "sda", "sdu", "sdx", "sdq"})
        vt::SataDisk({.name = n, .host = host++});
    vt::MkdirP("/sys/block/velsboot1");
    vt::MkdirP("/sys/block/velsboot");
    struct Case {
        int type;
        int rc;
        std::vector<std::string> names;
    } cases[] = {
        {1, 0, {"sda", "sdb"}},
        {2, 0, {"sdq"}},
        {4, 0, {"sdu"}},
        {5, 0, {"velsboot"}},
        {3, 0, {}},
        {8, -1, {}},
        {9, -1, {}},
        {0, -1, {}},
    };
    for (const auto &c : cases) {
        VLIBSZLIST *list = VLIBCSzListAlloc(1024);
        EXPECT_EQ(VELSDiskPortEnum(c.type, &list), c.rc) << c.type;
        std::vector<std::string> got;
        for (int i = 0; i < list->count; i++)
            got.emplace_back(VLIBCSzListGet(list, i));
        EXPECT_EQ(got, c.names) << c.type;
        VLIBCSzListFree(list);
    }
    EXPECT_TRUE(vt::SyslogContains("disk port type doesn't exist"));
    EXPECT_EQ(VELSDiskPortEnum(1, nullptr), -1);
    VLIBSZLIST *list = VLIBCSzListAlloc(1024);
    ASSERT_EQ(VELSInternalDiskEnum(&list), 0);
    EXPECT_EQ(list->count, 2);
    ASSERT_EQ(VELSSystemInstallDiskEnum(&list), 0);
    ASSERT_EQ(list->count, 4);
    EXPECT_STREQ(VLIBCSzListGet(list, 2), "sda");
    EXPECT_STREQ(VLIBCSzListGet(list, 3), "sdb");
    VLIBCSzListFree(list);
}

TEST(VELSDiskDmSlavesGet, SlavesOfADeviceMapperDevice) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    vt::ProcDevicesCover(
        "Character devices:\n  1 mem\n\nBlock devices:\n  8 sd\n253 device-mapper\n");
    vt::SataDisk({.name = "sda", .host = 0, .dev = "8:0"});
    vt::SataDisk({.name = "sdb", .host = 1, .dev = "8:16"});
    vt::DmDevice("dm-0", "253:0", {"sda", "sdb"});
    EXPECT_EQ(VELSDiskIsDeviceMapper("/dev/dm-0"), 1);
    EXPECT_EQ(VELSDiskIsDeviceMapper("/dev/sda"), 0);
    EXPECT_EQ(VELSDiskIsDeviceMapper("/dev/sdz"), 0);
    VLIBSZLIST *list = nullptr;
    ASSERT_EQ(VELSDiskDmSlavesGet("/dev/dm-0", &list), 0);
    vlibc::SzListPtr owner(list);
    ASSERT_EQ(list->count, 2);
    VLIBCSzListSort(list, LIST_SORTED);
    EXPECT_STREQ(VLIBCSzListGet(list, 0), "sda");
    EXPECT_STREQ(VLIBCSzListGet(list, 1), "sdb");
    VLIBSZLIST *self = nullptr;
    ASSERT_EQ(VELSDiskDmSlavesGet("/dev/sda3", &self), 0);
    vlibc::SzListPtr selfOwner(self);
    ASSERT_EQ(self->count, 1);
    EXPECT_STREQ(VLIBCSzListGet(self, 0), "sda");
}

unsigned g_waits = 0;
void CountWait(unsigned) {
    g_waits++;
}

TEST(VELSDiskDmSlavesGet, ThreeSlavesRetriedThenRefused) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    vt::ProcDevicesCover("Block devices:\n253 device-mapper\n");
    for (int i = 0; i < 3; i++)
        vt::SataDisk({.name = std::string("sd") + static_cast<char>('a' + i), .host = i});
    vt::DmDevice("dm-1", "253:1", {"sda", "sdb", "sdc"});
    vt::DmDevice("dm-2", "253:2", {}, false);
    VLIBSZLIST *list = nullptr;
    g_waits = 0;
    EXPECT_EQ(velshw::DiskDmSlavesGet("/dev/dm-1", &list, CountWait), -1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(g_waits, 21u); // 22 attempts, one wait between each
    EXPECT_TRUE(vt::SyslogContains("Failed to opendir /sys/block/dm-1/slaves/"));
    g_waits = 0;
    EXPECT_EQ(velshw::DiskDmSlavesGet("/dev/dm-2", &list, CountWait), -1);
    EXPECT_EQ(g_waits, 0u);
    EXPECT_TRUE(vt::SyslogContains("slave path is not existed: /sys/block/dm-2/slaves/"));
    EXPECT_EQ(VELSDiskDmSlavesGet(nullptr, &list), -1);
    EXPECT_EQ(VELSDiskDmSlavesGet("/dev/dm-1", nullptr), -1);
}

TEST(VELSDiskIsRunning, MultipathWithOneSlaveRunning) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    vt::WriteSettings(kVelsinfo, {{"support_multipath", "yes"}});
    vt::ProcDevicesCover("Block devices:\n253 device-mapper\n");
    vt::SataDisk({.name = "sda", .host = 0, .state = "offline"});
    vt::SataDisk({.name = "sdb", .host = 1, .state = "running"});
    vt::SataDisk({.name = "sdc", .host = 2, .state = "offline"});
    vt::DmDevice("dm-0", "253:0", {"sda", "sdb"});
    EXPECT_EQ(VELSDiskIsRunning("/dev/dm-0"), 1);
    EXPECT_EQ(VELSDiskIsRunning("/dev/sdb"), 1);
    EXPECT_EQ(VELSDiskIsRunning("/dev/sdc"), 0);
    EXPECT_EQ(VELSDiskIsRunning("/dev/sdz"), 0);
    char first[32];
    ASSERT_EQ(VELSDiskMultipathFirstDiskGet("/dev/sdc1", first, sizeof(first)), 0);
    EXPECT_STREQ(first, "sdc");
    ASSERT_EQ(VELSDiskMultipathFirstDiskGet("/dev/dm-0", first, sizeof(first)), 0);
    EXPECT_TRUE(strcmp(first, "sda") == 0 || strcmp(first, "sdb") == 0) << first;
}

TEST(VELSDiskPhysicalListGet, WithoutMultipathTheDeviceItself) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    vt::ProcDevicesCover("Block devices:\n253 device-mapper\n");
    vt::SataDisk({.name = "sda"});
    vt::DmDevice("dm-0", "253:0", {"sda"});
    VLIBSZLIST *list = nullptr;
    ASSERT_EQ(VELSDiskPhysicalListGet("/dev/dm-0", &list), 0);
    vlibc::SzListPtr owner(list);
    ASSERT_EQ(list->count, 1);
    EXPECT_STREQ(VLIBCSzListGet(list, 0), "dm-0");
    char first[32];
    ASSERT_EQ(VELSDiskMultipathFirstDiskGet("/dev/dm-0", first, sizeof(first)), 0);
    EXPECT_STREQ(first, "dm-0");
    EXPECT_EQ(VELSDiskMultipathFirstDiskGet("/dev/dm-0", first, 0), -1);
}

TEST(VELSDiskIsSataDisk, ByProtocolAndSasFlag) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings(kVelsinfo, {{"supportsas", "no"}});
    EXPECT_EQ(VELSDiskIsSataDisk("/dev/sda"), 1);
    EXPECT_EQ(VELSDiskIsSataDisk(nullptr), 0);
    EXPECT_EQ(VELSDiskScsiProtocolGet("/dev/sda"), 0);
}

TEST(VELSDiskIsSataDisk, SasAppliance) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings(kVelsinfo, {{"supportsas", "yes"}});
    EXPECT_EQ(VELSDiskIsSataDisk("/dev/sda"), 0);
}

TEST(VELSDiskScsiProtocolGet, VirtualMachine) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings(kVelsinfo, {{"velsbios", "kvmx64"}});
    EXPECT_EQ(VELSDiskScsiProtocolGet("/dev/sda"), 2);
    EXPECT_EQ(VELSDiskScsiProtocolGet(nullptr), 0);
    EXPECT_EQ(VELSDiskIsSataDisk("/dev/sda"), 0);
}

// The interface chooser: USB disks through SAT, virtual machines through SAS, the Marvell
// drivers by name, other disks through the ATA interface.
TEST(VELSSmartCommandInterfaceGet, Choices) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    PortMasks();
    vt::SataDisk({.name = "sda", .host = 0, .driver = "ahci"});
    vt::SataDisk({.name = "sdb", .host = 1, .driver = "mvSata"});
    vt::SataDisk({.name = "sdc", .host = 2, .driver = "mv14xx"});
    vt::SataDisk({.name = "sdu", .host = 3, .driver = "usb-storage"});
    EXPECT_EQ(VELSSmartCommandInterfaceGet("/dev/sda"), &ata_command_interface);
    EXPECT_EQ(VELSSmartCommandInterfaceGet("/dev/sdb"), &marvell_command_interface);
    EXPECT_EQ(VELSSmartCommandInterfaceGet("/dev/sdc"), &sat_command_interface);
    EXPECT_EQ(VELSSmartCommandInterfaceGet("/dev/sdu"), &sat_command_interface);
    EXPECT_EQ(VELSSmartCommandInterfaceGet("/dev/md0"), &ata_command_interface);
    EXPECT_TRUE(vt::SyslogContains(
        "Failed to get container of /dev/md0, return ata_command_interface instead"));
}

TEST(VELSSmartCommandInterfaceGet, VirtualMachineUsesSas) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    PortMasks({{"velsbios", "kvmx64"}});
    EXPECT_EQ(VELSSmartCommandInterfaceGet("/dev/sda"), &sas_command_interface);
}

// Devices of M.2 adapter cards: the card found by its PCI id on the device's sysfs path, the
// slot by the PCI address that "extensionPorts" names.
TEST(VELSDiskIndexAndSlotGet, AdapterCardDevice) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    PortMasks();
    vt::SataDisk({.name = "nvc1", .host = 5, .ataPort = 2, .pci = "0000:00:01.0/0000:01:00.0"});
    vt::WriteFile("/sys/devices/pci0000:00/0000:00:01.0/vendor", "0x8086\n");
    vt::WriteFile("/sys/devices/pci0000:00/0000:00:01.0/device", "0x1901\n");
    vt::WriteFile("/sys/devices/pci0000:00/0000:00:01.0/0000:01:00.0/vendor", "0x1b4b\n");
    vt::WriteFile("/sys/devices/pci0000:00/0000:00:01.0/0000:01:00.0/device", "0x9235\n");
    vt::WriteFile("/usr/vels/etc/adapter_cards.conf",
                  "[M2D18]\npci_id=\"1b4b:9235\"\nmodel=\"1\"\nsup_sata=\"yes\"\n"
                  "[M2D20]\npci_id=\"1b21:2806\"\nmodel=\"4\"\nsup_sata=\"no\"\n");
    vt::WriteFile("/etc.defaults/extensionPorts",
                  "[pci]\npci1=\"0000:00:1c.0\"\npci2=\"0000:00:01.0\"\n");
    EXPECT_EQ(VELSM2AdapterCardModelGet("/dev/nvc1"), 1);
    char name[32];
    ASSERT_EQ(VELSM2AdapterCardModelNameGet("/dev/nvc1p1", name, sizeof(name)), 0);
    EXPECT_STREQ(name, "M2D18");
    EXPECT_EQ(VELSM2AdapterCardConfGet("M2D18", "sup_sata"), 1);
    EXPECT_EQ(VELSM2AdapterCardConfGet("M2D20", "sup_sata"), 0);
    EXPECT_EQ(VELSM2AdapterCardConfGet("M2D99", "sup_sata"), -1);
    EXPECT_EQ(VELSDiskCheckValid("/dev/nvc1"), 1);
    int index = 0, slot = 0;
    ASSERT_EQ(VELSDiskIndexAndSlotGet("/dev/nvc1p1", &index, &slot), 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(VELSDiskPortTypeGet("/dev/nvc1"), 7);
    DISK_PATH_INFO info;
    ASSERT_EQ(VELSDiskPathParse("/dev/nvc1p1", &info), 0);
    EXPECT_EQ(info.container, 0x20);
    EXPECT_EQ(info.index, 2);
    EXPECT_EQ(info.slot, 2);
    EXPECT_EQ(info.partition, 1);
    VLIBSZLIST *list = VLIBCSzListAlloc(1024);
    ASSERT_EQ(VELSM2SataDiskEnum(&list), 0);
    ASSERT_EQ(list->count, 1);
    EXPECT_STREQ(VLIBCSzListGet(list, 0), "nvc1");
    VLIBCSzListFree(list);
}

TEST(VELSDiskCheckValid, DeviceOnNoKnownCardIsBlocked) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    PortMasks();
    vt::SataDisk({.name = "nvc2", .host = 5});
    EXPECT_EQ(VELSM2AdapterCardModelGet("/dev/nvc2"), M2_CARD_MODEL_NONE);
    EXPECT_EQ(VELSDiskCheckValid("/dev/nvc2"), 0);
    EXPECT_EQ(VELSDiskCheckValid("/dev/sda"), 1);
    EXPECT_EQ(VELSDiskCheckValid(nullptr), -1);
    EXPECT_EQ(VELSDiskPortTypeGet("/dev/nvc2"), 10);
    EXPECT_TRUE(vt::SyslogContains("The device /dev/nvc2 is blocked"));
    int index, slot;
    EXPECT_EQ(VELSDiskIndexAndSlotGet("/dev/nvc2", &index, &slot), -1);
    EXPECT_TRUE(vt::SyslogContains("Unknown M2 card model: /dev/nvc2"));
}

// The maker's rotating disk without a cached status: the storage tool is asked to set it, under
// the attribute's lock, and the status read again.
TEST(VELSDiskIsMaskSerial, StatusResetByTheStorageTool) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    vt::SataDisk({.name = "sda", .host = 0, .rotational = "1\n"});
    vt::SataDisk({.name = "sdb", .host = 1, .rotational = "0\n"});
    vt::WriteFile("/run/velsstorage/disks/sda/vendor", "Velstrom\n");
    vt::WriteFile("/run/velsstorage/disks/sdb/vendor", "Velstrom\n");
    vt::WriteFile("/usr/vels/sbin/velsstorage",
                  "#!/bin/sh\necho \"$*\" >> /tmp/velsstorage.calls\n"
                  "echo 1 > /run/velsstorage/disks/$2/mask_serial\n",
                  0755);
    EXPECT_EQ(VELSDiskIsMaskSerial("/dev/sda"), 1);
    EXPECT_EQ(vt::ReadFile("/tmp/velsstorage.calls"), "--reset-disk-attr sda serial-mask\n");
    EXPECT_TRUE(vt::SyslogContains("Failed to get mask_serial status of /dev/sda, retry it"));
    EXPECT_TRUE(vt::FileExists("/run/velsstorage/disks/sda/.lock.mask_serial"));
    // Cached now: no second run.
    EXPECT_EQ(VELSDiskIsMaskSerial("/dev/sda"), 1);
    EXPECT_EQ(vt::ReadLines("/tmp/velsstorage.calls").size(), 1u);
    // SSDs and disks of other makers are never masked.
    EXPECT_EQ(VELSDiskIsMaskSerial("/dev/sdb"), 0);
    EXPECT_EQ(VELSDiskIsMaskSerial(nullptr), 0);
    EXPECT_EQ(vt::ReadLines("/tmp/velsstorage.calls").size(), 1u);
}

TEST(VELSDiskIsMaskSerial, ToolFailsAndNothingIsCached) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    vt::SataDisk({.name = "sda", .rotational = "1\n"});
    vt::WriteFile("/run/velsstorage/disks/sda/vendor", "Velstrom\n");
    vt::WriteFile("/usr/vels/sbin/velsstorage", "#!/bin/sh\nexit 3\n", 0755);
    EXPECT_EQ(VELSDiskIsMaskSerial("/dev/sda"), 0);
    EXPECT_TRUE(vt::SyslogContains("Failed to re-set mask_serial status of /dev/sda"));
    EXPECT_TRUE(vt::SyslogContains("Failed to re-get mask_serial status of /dev/sda"));
}

// Kernel files that are empty, hold garbage or loop get the failure value.
TEST(VELSDiskIsDeviceMapper, BadKernelFiles) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    vt::ProcDevicesCover("Block devices:\n253 device-mapper\n");
    vt::SataDisk({.name = "sda", .dev = "garbage"});
    vt::SataDisk({.name = "sdb", .host = 1, .dev = ""});
    vt::Symlink("loop", "/sys/block/loop");
    EXPECT_EQ(VELSDiskIsDeviceMapper("/dev/sda"), 0);
    EXPECT_TRUE(vt::SyslogContains("content is not major:minor : garbage"));
    EXPECT_EQ(VELSDiskIsDeviceMapper("/dev/sdb"), 0);
    EXPECT_EQ(VELSDiskIsDeviceMapper("/dev/loop"), 0);
    char model[64];
    EXPECT_EQ(VELSDiskModelGet("/dev/loop", model, sizeof(model)), -1);
    EXPECT_EQ(VELSDiskIsSSD("/dev/loop"), -1);
    EXPECT_EQ(VELSM2AdapterCardModelGet("/dev/loop"), M2_CARD_MODEL_NONE);
    vt::WriteFile("/sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/model", "");
    EXPECT_EQ(VELSDiskModelGet("/dev/sda", model, sizeof(model)), -1);
    EXPECT_TRUE(vt::SyslogContains("Failed get disk model"));
}

} // namespace
