// Disk identification, ports and device-mapper slaves on fabricated sysfs trees in the shape a
// real kernel shows, where the cases also need the appliance's settings, caches, tools or /dev
// (each case in its own appliance sandbox); the readers of sysfs alone are tested under a root
// of their own in disk_ident_test.cpp.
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

namespace vt = vels::test;

namespace {

// Builds small fake appliances out of settings files, sysfs trees, caches and stub tools, and
// checks how the library classifies a disk from them. The helpers write the port masks and the
// disk lists of expansion units; a test puts these in place first and calls the library
// afterwards. Name index, port mask and unit list together decide the port type, and location,
// enclosure name, enumeration and SMART interface are checked on the same kind of setup. Failure
// cases also look for the expected line in the system log.
constexpr const char *kVelsinfo = "/etc.defaults/velsinfo.conf";

// Four internal bays (sda-sdd), an eSATA port at sdq, USB ports at sdu and sdv.
void PortMasks(const std::vector<std::pair<std::string, std::string>> &extra = {}) {
    // Bit n stands for the disk with name index n: 0xf covers indices 0 to 3, 0x10000 is bit 16
    // (sdq), and 0x300000 is bits 20 and 21 (sdu and sdv).
    std::vector<std::pair<std::string, std::string>> s = {
        {"internalportcfg", "0xf"}, {"esataportcfg", "0x10000"}, {"usbportcfg", "0x300000"}};
    for (const auto &e : extra) {
        auto same = [&e](const auto &kv) { return kv.first == e.first; };
        // An extra setting replaces the default of the same key, so the file never holds both.
        // Passing esataportcfg 0x10004 removes the 0x10000 entry before the new one is added.
        std::erase_if(s, same);
        s.push_back(e);
    }
    vt::WriteSettings(kVelsinfo, s);
}

// Imitates the attribute in which a SCSI host lists the disks of its expansion unit. The list is a
// comma-separated string of full /dev paths.
void EunitHost(int host, const std::string &list) {
    vt::WriteFile("/sys/class/scsi_host/host" + std::to_string(host) + "/vels_pm_info",
                  "vels_device_list=\"" + list + "\"\n");
}

std::string EunitList(int test = 0, int size = 1024, int *rc = nullptr) {
    // Filled with x so that output without a terminator shows up as trailing x characters; the
    // string's own terminator still bounds the read in the return statement.
    std::string buf(static_cast<size_t>(size), 'x');
    int r = VELSEunitDiskListGet(test, buf.data(), size);
    if (rc != nullptr)
        *rc = r;
    return std::string(buf.c_str());
}

TEST(VELSDiskVendorGet, CacheFirst) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    vt::SataDisk({.name = "sda", .vendor = "ATA     ", .model = "WDC WD40EFRX"});
    char vendor[64];
    ASSERT_EQ(VELSDiskVendorGet("/dev/sda", vendor, sizeof(vendor)), 0);
    // The sysfs vendor is only the generic "ATA", so the name is derived from the "WDC" at the
    // start of the model.
    EXPECT_STREQ(vendor, "Western Digital");
    vt::WriteFile("/run/velsstorage/disks/sda/vendor", "Velstrom");
    // The sysfs entry is unchanged, so the new answer can only come from the cache file, which
    // therefore wins over the model.
    ASSERT_EQ(VELSDiskVendorGet("/dev/sda", vendor, sizeof(vendor)), 0);
    EXPECT_STREQ(vendor, "Velstrom");
    EXPECT_EQ(VELSDiskIsVels("/dev/sda"), 1);
    EXPECT_EQ(VELSDiskIsVels(nullptr), -1);
    EXPECT_EQ(VELSDiskVendorGet("/dev/sdz", vendor, sizeof(vendor)), -1);
}

TEST(VELSDiskPortTypeGet, ByMasksAndNames) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    PortMasks();
    EunitHost(7, "/dev/sdqa,/dev/sdqb");
    // Types 1, 2 and 4 follow the masks, and 3 follows the unit's list. sdx has index 23, which no
    // mask holds, and gets 8. The other prefixes are decided by name alone, and 0 is the answer
    // for names that are no disk, including "sd" without a letter.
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
    // Bit 16 is set in the eSATA mask, which alone would give 2; being listed by a unit turns it
    // into 3. sdr, index 17, is in neither and gets 8.
    EXPECT_EQ(VELSDiskPortTypeByName("sdq"), 3);
    EXPECT_EQ(VELSDiskPortTypeByName("sdr"), 8);
}

TEST(VELSDiskPortTypeByName, TwoLettersBehindTheFirstEsataPort) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings(kVelsinfo, {{"usbportcfg", "0x1000"}, {"esataportcfg", "0x1"}});
    // No unit list exists here, so the first letter decides: the "a" of sdab is index 0, an eSATA
    // port, and the disk counts as sitting behind it. The "b" of sdbb is index 1, which is no
    // eSATA port.
    EXPECT_EQ(VELSDiskPortTypeByName("sdab"), 3);
    EXPECT_EQ(VELSDiskPortTypeByName("sdbb"), 8);
}

// Indices from 64 on have no bit in a 64-bit mask.
TEST(VELSDiskPortTypeByName, IndicesBeyondTheMask) {
    VELS_REQUIRE_SANDBOX();
    // The internal mask holds bits 0 to 62 and the cache mask bit 63 alone, so the 64 bits are
    // fully used. Two-letter names count on from sdaa at 26: sdbk is 2 * 26 + 10 = 62.
    vt::WriteSettings(kVelsinfo, {{"usbportcfg", "0x1"},
                                  {"internalportcfg", "0x7fffffffffffffff"},
                                  {"cacheportcfg", "0x8000000000000000"}});
    EXPECT_EQ(VELSDiskPortTypeByName("sdbk"), 1); // index 62
    EXPECT_EQ(VELSDiskPortTypeByName("sdbl"), 7); // index 63, bit 63 of the cache mask
    // A shift count that wrapped at 64 would take index 64 to bit 0 and index 90 to bit 26. Both
    // are set in the internal mask, so the disks would wrongly get a type instead of 8.
    EXPECT_EQ(VELSDiskPortTypeByName("sdbm"), 8); // index 64
    EXPECT_EQ(VELSDiskPortTypeByName("sdcm"), 8); // index 90
    // Catches a mask cut to 32 bits, in which bit 38 would be lost.
    EXPECT_EQ(VELSDiskPortTypeByName("sdam"), 1); // index 38, beyond the 32 low bits
}

TEST(VELSDiskPortTypeByName, NoUsbMask) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings(kVelsinfo, {{"internalportcfg", "0xf"}});
    // sda is in the internal mask, yet the missing USB mask makes the whole lookup fail with 0.
    EXPECT_EQ(VELSDiskPortTypeByName("sda"), 0);
    EXPECT_TRUE(vt::SyslogContains("Get usbportcfg key from /etc.defaults/velsinfo.conf Error"));
}

TEST(VELSEunitDiskListGet, OpenTestSkipsMissingDevices) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    EunitHost(1, "/dev/sdq,/dev/sdr");
    // Only sdr gets a file under /dev. With the open test on, sdq is left out without an error,
    // and the remaining name comes back without "/dev/" and with a space after it.
    vt::WriteFile("/dev/sdr", "");
    int rc = 0;
    EXPECT_EQ(EunitList(1, 1024, &rc), "sdr ");
    EXPECT_EQ(rc, 0);
}

TEST(VELSDiskPathParse, Locations) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    // 0x10004 sets bit 2 for sdc besides bit 16 for sdq. Bit 2 is also part of the internal mask
    // 0xf, so sdc shows that the unit's list decides over both masks.
    PortMasks({{"esataportcfg", "0x10004"}});
    EunitHost(1, "/dev/sdc");
    // Indices start at 1, so sda is 1 and sdq is 17. A slot of -1 means none. sdx is in no mask
    // and still gets container 0x04, the same as the USB disk sdu.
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
        // A field the parser forgot to set would keep 0x55 bytes instead of passing by chance as
        // the 0 many cases expect.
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
    // Reads the error left by the null call directly above, so no other library call may come
    // between the two.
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
    // The preset text makes it visible whether the call wrote anything. With a last argument of 0
    // an internal disk succeeds and leaves the buffer alone; with 1 it gets the appliance's model
    // name.
    char buf[64] = "untouched";
    ASSERT_EQ(VELSDiskLocateHostGet("/dev/sda", buf, sizeof(buf), 0), 0);
    EXPECT_STREQ(buf, "untouched");
    ASSERT_EQ(VELSDiskLocateHostGet("/dev/sda", buf, sizeof(buf), 1), 0);
    EXPECT_STREQ(buf, "VX1621+");
    // A unit disk whose unit the expansion-unit library cannot name.
    EunitHost(1, "/dev/sdqa");
    ASSERT_EQ(VELSDiskLocateHostGetNoCheck("/dev/sdqa1", buf, sizeof(buf), 0), 0);
    // The number is that of the port in front of the unit: q is index 16, counted from 1 gives 17.
    // The partition digit of sdqa1 plays no part.
    EXPECT_STREQ(buf, "Enclosure-17");
    EXPECT_EQ(VELSDiskLocateHostGet("md0", buf, sizeof(buf), 1), -1);
}

TEST(VELSDiskLocateHostGet, NoModelName) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    PortMasks();
    char buf[64];
    // The same request succeeds in the test above; here only the model name is missing from the
    // settings.
    EXPECT_EQ(VELSDiskLocateHostGet("/dev/sda", buf, sizeof(buf), 1), -1);
    EXPECT_TRUE(
        vt::SyslogContains("Failed to get value of upnpmodelname in /etc.defaults/velsinfo.conf"));
}

TEST(VELSDiskPortEnum, NamesOfAPortType) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    PortMasks();
    int host = 0;
    // sdb is created before sda so that the expected order sda, sdb shows sorting and not the
    // order of creation. sdx lies outside every mask and must not appear among the USB disks.
    for (const char *n : {"sdb", "sda", "sdu", "sdx", "sdq"})
        vt::SataDisk({.name = n, .host = host++});
    vt::MkdirP("/sys/block/velsboot1");
    // velsboot1 has a directory as well, but only the whole device velsboot may be listed.
    vt::MkdirP("/sys/block/velsboot");
    // An empty result is not an error: type 3 has no disks here and returns 0, while 8, 9 and 0
    // cannot be enumerated and return -1.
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
        // A new list for each case, because the enumerations append to whatever the list already
        // holds.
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
    // The list is reused on purpose: the two internal disks found before stay at positions 0 and
    // 1, and the same two names are added at 2 and 3.
    ASSERT_EQ(VELSSystemInstallDiskEnum(&list), 0);
    ASSERT_EQ(list->count, 4);
    EXPECT_STREQ(VLIBCSzListGet(list, 2), "sda");
    EXPECT_STREQ(VLIBCSzListGet(list, 3), "sdb");
    VLIBCSzListFree(list);
}

TEST(VELSDiskIsRunning, MultipathWithOneSlaveRunning) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    vt::WriteSettings(kVelsinfo, {{"support_multipath", "yes"}});
    // The major number 253 has to agree with the "253:0" given to dm-0 below, since this table
    // ties the number to the device mapper.
    vt::ProcDevicesCover("Block devices:\n253 device-mapper\n");
    vt::SataDisk({.name = "sda", .host = 0, .state = "offline"});
    vt::SataDisk({.name = "sdb", .host = 1, .state = "running"});
    vt::SataDisk({.name = "sdc", .host = 2, .state = "offline"});
    vt::DmDevice("dm-0", "253:0", {"sda", "sdb"});
    // One running slave is enough: sda is offline, but sdb carries the device.
    EXPECT_EQ(VELSDiskIsRunning("/dev/dm-0"), 1);
    EXPECT_EQ(VELSDiskIsRunning("/dev/sdb"), 1);
    EXPECT_EQ(VELSDiskIsRunning("/dev/sdc"), 0);
    // A disk that does not exist counts as not running, not as an error.
    EXPECT_EQ(VELSDiskIsRunning("/dev/sdz"), 0);
    char first[32];
    // A plain disk is its own first disk, with the partition number removed.
    ASSERT_EQ(VELSDiskMultipathFirstDiskGet("/dev/sdc1", first, sizeof(first)), 0);
    EXPECT_STREQ(first, "sdc");
    ASSERT_EQ(VELSDiskMultipathFirstDiskGet("/dev/dm-0", first, sizeof(first)), 0);
    // Either slave is accepted, as the order of entries in a directory is not fixed.
    EXPECT_TRUE(strcmp(first, "sda") == 0 || strcmp(first, "sdb") == 0) << first;
}

TEST(VELSDiskPhysicalListGet, WithoutMultipathTheDeviceItself) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    // Device and slave are set up as in the multipath test, but support_multipath is not, so dm-0
    // is returned as it is and not resolved to sda.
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
    // A buffer of size 0 has no room even for the terminator and is refused.
    EXPECT_EQ(VELSDiskMultipathFirstDiskGet("/dev/dm-0", first, 0), -1);
}

TEST(VELSDiskIsSataDisk, ByProtocolAndSasFlag) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings(kVelsinfo, {{"supportsas", "no"}});
    // No sysfs tree is set up in this test, so the answer rests on the settings.
    EXPECT_EQ(VELSDiskIsSataDisk("/dev/sda"), 1);
    EXPECT_EQ(VELSDiskIsSataDisk(nullptr), 0);
    EXPECT_EQ(VELSDiskScsiProtocolGet("/dev/sda"), 0);
}

TEST(VELSDiskIsSataDisk, SasAppliance) {
    VELS_REQUIRE_SANDBOX();
    vt::WriteSettings(kVelsinfo, {{"supportsas", "yes"}});
    // Only the supportsas flag differs from the test above, and it alone turns the answer round.
    EXPECT_EQ(VELSDiskIsSataDisk("/dev/sda"), 0);
}

TEST(VELSDiskScsiProtocolGet, VirtualMachine) {
    VELS_REQUIRE_SANDBOX();
    // This setting marks a virtual machine. It changes the protocol from 0 to 2, and a disk with
    // that protocol is no longer taken for SATA.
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
    // The results are compared by address: the function returns one of the library's shared
    // interface objects, which the caller must not free.
    EXPECT_EQ(VELSSmartCommandInterfaceGet("/dev/sda"), &ata_command_interface);
    EXPECT_EQ(VELSSmartCommandInterfaceGet("/dev/sdb"), &marvell_command_interface);
    EXPECT_EQ(VELSSmartCommandInterfaceGet("/dev/sdc"), &sat_command_interface);
    EXPECT_EQ(VELSSmartCommandInterfaceGet("/dev/sdu"), &sat_command_interface);
    // A device whose location cannot be parsed still gets an interface, so the caller receives a
    // usable pointer, and the log line tells that it was a fallback.
    EXPECT_EQ(VELSSmartCommandInterfaceGet("/dev/md0"), &ata_command_interface);
    EXPECT_TRUE(vt::SyslogContains(
        "Failed to get container of /dev/md0, return ata_command_interface instead"));
}

TEST(VELSSmartCommandInterfaceGet, VirtualMachineUsesSas) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    PortMasks({{"velsbios", "kvmx64"}});
    // No disk is created here, so the choice is made without knowing the driver of sda.
    EXPECT_EQ(VELSSmartCommandInterfaceGet("/dev/sda"), &sas_command_interface);
}

// Devices of M.2 adapter cards: the card found by its PCI id on the device's sysfs path, the
// slot by the PCI address that "extensionPorts" names.
TEST(VELSDiskIndexAndSlotGet, AdapterCardDevice) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    PortMasks();
    // The disk hangs behind two PCI devices, a bridge at 0000:00:01.0 and the card at
    // 0000:01:00.0. The ids written below let only the second match an entry of
    // adapter_cards.conf; the bridge's 8086:1901 is in none.
    vt::SataDisk({.name = "nvc1", .host = 5, .ataPort = 2, .pci = "0000:00:01.0/0000:01:00.0"});
    vt::WriteFile("/sys/devices/pci0000:00/0000:00:01.0/vendor", "0x8086\n");
    vt::WriteFile("/sys/devices/pci0000:00/0000:00:01.0/device", "0x1901\n");
    vt::WriteFile("/sys/devices/pci0000:00/0000:00:01.0/0000:01:00.0/vendor", "0x1b4b\n");
    vt::WriteFile("/sys/devices/pci0000:00/0000:00:01.0/0000:01:00.0/device", "0x9235\n");
    vt::WriteFile("/usr/vels/etc/adapter_cards.conf",
                  "[M2D18]\npci_id=\"1b4b:9235\"\nmodel=\"1\"\nsup_sata=\"yes\"\n"
                  "[M2D20]\npci_id=\"1b21:2806\"\nmodel=\"4\"\nsup_sata=\"no\"\n");
    // The slot is the number in the key: pci2 holds the bridge address on the disk's path, so the
    // slot is 2.
    vt::WriteFile("/etc.defaults/extensionPorts",
                  "[pci]\npci1=\"0000:00:1c.0\"\npci2=\"0000:00:01.0\"\n");
    EXPECT_EQ(VELSM2AdapterCardModelGet("/dev/nvc1"), 1);
    char name[32];
    ASSERT_EQ(VELSM2AdapterCardModelNameGet("/dev/nvc1p1", name, sizeof(name)), 0);
    EXPECT_STREQ(name, "M2D18");
    // Three outcomes are kept apart: 1 for "yes", 0 for "no", and -1 for a card the file does not
    // list.
    EXPECT_EQ(VELSM2AdapterCardConfGet("M2D18", "sup_sata"), 1);
    EXPECT_EQ(VELSM2AdapterCardConfGet("M2D20", "sup_sata"), 0);
    EXPECT_EQ(VELSM2AdapterCardConfGet("M2D99", "sup_sata"), -1);
    EXPECT_EQ(VELSDiskCheckValid("/dev/nvc1"), 1);
    // Starting from 0, the expected value 2 proves that the call wrote both outputs. The index is
    // 2 although the device name ends in 1, so it is not taken from the name.
    int index = 0, slot = 0;
    ASSERT_EQ(VELSDiskIndexAndSlotGet("/dev/nvc1p1", &index, &slot), 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(slot, 2);
    // Known card, hence type 7; the nvc2 device of the next test is on no card and gets 10.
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
    // No PCI ids and no adapter_cards.conf are written, so no card can be found for this device.
    vt::SataDisk({.name = "nvc2", .host = 5});
    EXPECT_EQ(VELSM2AdapterCardModelGet("/dev/nvc2"), M2_CARD_MODEL_NONE);
    EXPECT_EQ(VELSDiskCheckValid("/dev/nvc2"), 0);
    // sda has no sysfs entry here and still passes, because the card check does not concern disks
    // with sd names.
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
    // This stub notes its arguments in a file and then does the tool's job: the second argument is
    // the disk name, so for sda it writes 1 into that disk's mask_serial cache.
    vt::WriteFile("/usr/vels/sbin/velsstorage",
                  "#!/bin/sh\necho \"$*\" >> /tmp/velsstorage.calls\n"
                  "echo 1 > /run/velsstorage/disks/$2/mask_serial\n",
                  0755);
    EXPECT_EQ(VELSDiskIsMaskSerial("/dev/sda"), 1);
    EXPECT_EQ(vt::ReadFile("/tmp/velsstorage.calls"), "--reset-disk-attr sda serial-mask\n");
    EXPECT_TRUE(vt::SyslogContains("Failed to get mask_serial status of /dev/sda, retry it"));
    // The lock file is separate from the attribute file and remains after the call.
    EXPECT_TRUE(vt::FileExists("/run/velsstorage/disks/sda/.lock.mask_serial"));
    // Cached now: no second run.
    EXPECT_EQ(VELSDiskIsMaskSerial("/dev/sda"), 1);
    // The call count shows whether the cache was used, since the return value is 1 in both cases.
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
    // This stub fails and writes no cache file. The status is then 0, and the two log lines show
    // that the cache is read once more even after the tool has failed.
    vt::WriteFile("/usr/vels/sbin/velsstorage", "#!/bin/sh\nexit 3\n", 0755);
    EXPECT_EQ(VELSDiskIsMaskSerial("/dev/sda"), 0);
    EXPECT_TRUE(vt::SyslogContains("Failed to re-set mask_serial status of /dev/sda"));
    EXPECT_TRUE(vt::SyslogContains("Failed to re-get mask_serial status of /dev/sda"));
}

// A /sys/block entry that links to itself is no card.
TEST(VELSM2AdapterCardModelGet, LoopingSysfsLink) {
    VELS_REQUIRE_SANDBOX();
    vt::SysTreeInit();
    // The link target is its own name, so resolving the path fails with a loop error; the lookup
    // must end with "no card" and not follow the link for ever.
    vt::Symlink("loop", "/sys/block/loop");
    EXPECT_EQ(VELSM2AdapterCardModelGet("/dev/loop"), M2_CARD_MODEL_NONE);
}

} // namespace
