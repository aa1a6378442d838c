// Disk identification and drive commands on the appliance VM's emulated disks, each found by
// its serial; our readings compared with what was declared (disk_vmtest.vm) and with lsblk,
// udevadm and smartctl in the same guest.
#include "support/files.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/strings.h"
#include "support/syslog.h"
#include "support/vm.h"

#include <velshw/disk.h>
#include <velshw/disk_dev.h>
#include <velshw/disk_port.h>
#include <velshw/disk_status.h>
#include <velshw/smart.h>
#include <vlibc/error.h>
#include <vlibc/owners.hpp>

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glob.h>
#include <map>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "smartctl/velshw_smart_internal.h"

namespace vt = vels::test;

namespace {

struct DeclaredDisk {
    const char *serial;
    const char *model;
    const char *fw;
    const char *vendor; // sysfs vendor as the kernel shows it (SATA: "ATA")
    bool ssd;
    bool ata;           // answers ATA commands through the kernel's SAT layer
    const char *driver; // the SCSI host's driver
};

[[maybe_unused]] void PrintTo(const DeclaredDisk &d, std::ostream *os) {
    *os << d.serial;
}

const DeclaredDisk kDisks[] = {
    {"VSATA-0001", "WDC WD40EFRX-68N32N0", "82.00A82", "ATA", false, true, "ahci"},
    {"VSATA-0002", "VELS SSD 240", "VS22", "ATA", true, true, "ahci"},
    {"ZXA01234", "HAT5300-4T", "SC60", "ATA", false, true, "ahci"},
    {"VUSB-0003", "VELS USB KEY", "1.20", "VELSUSB", false, false, "usb-storage"},
    {"VSCSI-0004", "VELS SCSI DISK", "S104", "VELS", false, false, "virtio_scsi"},
    {"VSAS-0005", "VELS SAS DISK", "A105", "VELS", false, false, "megaraid_sas"},
};

using vels::test::Trim;

// One field of the disk's entry in "lsblk -J -O -d" ("" when null or missing).
std::string LsblkField(const std::string &disk, const char *name) {
    vt::RunResult r = vt::RunProgram({"lsblk", "-J", "-O", "-d", disk});
    json_object *root = json_tokener_parse(r.out.c_str());
    std::string out = "(no lsblk entry)";
    json_object *devices = nullptr;
    if (root != nullptr && json_object_object_get_ex(root, "blockdevices", &devices) &&
        json_object_array_length(devices) == 1) {
        json_object *value = nullptr;
        out = json_object_object_get_ex(json_object_array_get_idx(devices, 0), name, &value) &&
                      value != nullptr
                  ? Trim(json_object_get_string(value))
                  : "";
    }
    json_object_put(root);
    return out;
}

std::string UdevProperty(const std::string &disk, const std::string &key) {
    vt::RunResult r = vt::RunProgram({"udevadm", "info", "--query=property", "--name=" + disk});
    size_t at = r.out.find(key + "=");
    if (at == std::string::npos)
        return "";
    size_t start = at + key.size() + 1;
    return r.out.substr(start, r.out.find('\n', start) - start);
}

// The masks of the appliance's settings file for the disks as this boot named them: the SATA
// disks in internal bays, the USB disk on a USB port.
void PortMasksForThisBoot() {
    unsigned long long internal = 0, usb = 0;
    for (const auto &d : kDisks) {
        std::string disk = vt::VmRequireDisk(d.serial);
        int index = VELSDiskNameIndex(disk.c_str());
        if (index < 0 || index > 63)
            continue;
        if (d.ata)
            internal |= 1ULL << index;
        else if (std::string(d.driver) == "usb-storage")
            usb |= 1ULL << index;
    }
    char i[32], u[32];
    snprintf(i, sizeof(i), "0x%llx", internal);
    snprintf(u, sizeof(u), "0x%llx", usb);
    vt::WriteSettings("/etc.defaults/velsinfo.conf", {{"internalportcfg", i}, {"usbportcfg", u}});
}

class DiskIdentification : public testing::TestWithParam<DeclaredDisk> {};

TEST_P(DiskIdentification, ModelVendorSsdAndLocation) {
    VELS_REQUIRE_VM();
    const DeclaredDisk &d = GetParam();
    PortMasksForThisBoot();
    std::string disk = vt::VmRequireDisk(d.serial);

    char model[128];
    ASSERT_EQ(VELSDiskModelGet(disk.c_str(), model, sizeof(model)), 0);
    // The kernel shows the 16 bytes of INQUIRY's product field; lsblk the whole model from udev.
    EXPECT_EQ(std::string(model), std::string(d.model).substr(0, 16));
    EXPECT_EQ(LsblkField(disk, "model").substr(0, 16), std::string(model).substr(0, 16));

    char vendor[64];
    ASSERT_EQ(VELSDiskVendorRead(disk.c_str(), vendor, sizeof(vendor)), 0);
    std::string wantVendor = d.vendor;
    if (std::string(d.model).rfind("WDC", 0) == 0)
        wantVendor = "Western Digital";
    EXPECT_EQ(Trim(vendor), wantVendor);
    EXPECT_EQ(Trim(LsblkField(disk, "vendor")), d.vendor);

    EXPECT_EQ(VELSDiskIsSSD(disk.c_str()), d.ssd ? 1 : 0);
    EXPECT_EQ(LsblkField(disk, "rota"), d.ssd ? "false" : "true");

    // Port types from the masks of this boot: SATA bays 1, USB 4, others "other" (8).
    int type = VELSDiskPortTypeGet(disk.c_str());
    int want = d.ata ? 1 : std::string(d.driver) == "usb-storage" ? 4 : 8;
    EXPECT_EQ(type, want);
    DISK_PATH_INFO info;
    ASSERT_EQ(VELSDiskPathParse(disk.c_str(), &info), 0);
    EXPECT_EQ(info.index, VELSDiskNameIndex(disk.c_str()) + 1);
    EXPECT_EQ(info.container, d.ata ? 0x01 : 0x04);
    EXPECT_EQ(info.unitNum, 0);
    EXPECT_EQ(info.partition, 0);
    EXPECT_EQ(info.slot, -1);
    EXPECT_EQ(LsblkField(disk, "tran"), d.ata                                    ? "sata"
                                        : std::string(d.driver) == "usb-storage" ? "usb"
                                                                                 : "");
}

// The driver tests read the host's driver name where the kernel puts it.
TEST_P(DiskIdentification, HostDriverName) {
    VELS_REQUIRE_VM();
    const DeclaredDisk &d = GetParam();
    std::string disk = vt::VmRequireDisk(d.serial);
    glob_t g{};
    std::string pattern =
        "/sys/block/" + disk.substr(5) + "/device/../../scsi_host/host*/proc_name";
    ASSERT_EQ(glob(pattern.c_str(), 0, nullptr, &g), 0) << pattern;
    std::string driver = Trim(vt::ReadFile(g.gl_pathv[0]));
    globfree(&g);
    EXPECT_EQ(driver, d.driver);
    EXPECT_EQ(VELSDiskIsMv1475Driver(disk.c_str()), 0);
    EXPECT_EQ(VELSDiskIsMvSocDriver(disk.c_str()), 0);
    if (d.ata) {
        // The ATA port's number sits five levels above the block directory, as the M.2
        // adapter-card index reading expects.
        std::string ports =
            "/sys/block/" + disk.substr(5) + "/../../../../../ata_port/ata*/port_no";
        ASSERT_EQ(glob(ports.c_str(), 0, nullptr, &g), 0) << ports;
        EXPECT_GE(atoi(vt::ReadFile(g.gl_pathv[0]).c_str()), 1);
        globfree(&g);
    }
}

// Firmware and serial through the interface the chooser picks, compared with smartctl.
TEST_P(DiskIdentification, FirmwareAndSerial) {
    VELS_REQUIRE_VM();
    const DeclaredDisk &d = GetParam();
    PortMasksForThisBoot();
    std::string disk = vt::VmRequireDisk(d.serial);
    char firm[32], serial[32];
    int rc = VELSDiskFirmSerialRead(disk.c_str(), firm, sizeof(firm), serial, sizeof(serial));
    vt::RunResult smart = vt::RunProgram({"smartctl", "-i", disk});
    if (d.ata) {
        ASSERT_EQ(rc, 0);
        EXPECT_STREQ(serial, d.serial);
        EXPECT_STREQ(firm, d.fw);
        EXPECT_EQ(vels::test::LabelledField(smart.out, "Serial Number:"), serial) << smart.out;
        EXPECT_EQ(vels::test::LabelledField(smart.out, "Firmware Version:"), firm) << smart.out;
    } else if (std::string(d.driver) == "usb-storage") {
        // The emulated USB stick answers no ATA pass-through: a failure, not a zeroed sector.
        EXPECT_EQ(rc, -1);
    }
    // SCSI disks answer INQUIRY and the serial page through the SAS interface.
    vlibc::UniqueFd fd(open(disk.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(fd);
    char page[512];
    ASSERT_EQ(sas_command_interface(fd.get(), SCSI_CMD_INQUIRY, page), 0);
    char rev[8];
    velshw::smart::ScsiInquiryFirmParse(reinterpret_cast<uint8_t *>(page), 36, rev, sizeof(rev));
    if (!d.ata) {
        EXPECT_STREQ(rev, std::string(d.fw).substr(0, 4).c_str());
        EXPECT_EQ(Trim(vt::ReadFile("/sys/block/" + disk.substr(5) + "/device/rev")), rev);
    }
    if (sas_command_interface(fd.get(), SCSI_CMD_INQUIRY_SERIAL, page) == 0) {
        char vpdSerial[64];
        ASSERT_TRUE(velshw::smart::ScsiSerialPageParse(reinterpret_cast<uint8_t *>(page), 252,
                                                       vpdSerial, sizeof(vpdSerial)));
        EXPECT_EQ(Trim(vpdSerial), d.serial);
        EXPECT_EQ(UdevProperty(disk, "ID_SERIAL_SHORT"), d.serial);
    }
    // LOG SENSE of the temperature page: an answer is that page; where the emulated disk
    // rejects it (as sg_logs then reports), the command fails.
    int logRc = sas_command_interface(fd.get(), SCSI_CMD_LOG_SENSE_TEMPERATURE, page);
    vt::RunResult logs = vt::RunProgram({"sg_logs", "-p", "0xd", disk});
    if (logRc == 0) {
        EXPECT_EQ(page[0] & 0x3F, 0x0D);
        EXPECT_EQ(logs.status, 0) << logs.out << logs.err;
    } else {
        EXPECT_NE(logs.status, 0) << logs.out << logs.err;
    }
    // The status byte is the answer: a pending unit attention (CHECK CONDITION, 2) is reported
    // once, then the disk is ready (GOOD, 0).
    int status = -1;
    for (int i = 0; i < 3 && status != 0; i++) {
        page[0] = 0x7F;
        ASSERT_EQ(sas_command_interface(fd.get(), SCSI_CMD_TEST_UNIT_READY, page), 0);
        status = static_cast<unsigned char>(page[0]);
        EXPECT_TRUE(status == 0 || status == 2) << status;
    }
    // The emulated RAID HBA keeps answering CHECK CONDITION to it.
    if (std::string(d.driver) != "megaraid_sas") {
        EXPECT_EQ(status, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Vm, DiskIdentification, testing::ValuesIn(kDisks));

// Both ATA paths, HDIO_DRIVE_CMD and SG_IO with ATA PASS-THROUGH, read the same identify
// data and SMART sectors from the emulated SATA disk.
TEST(DriveCommandsVm, AtaAndSatAgreeOnTheSataDisk) {
    VELS_REQUIRE_VM();
    std::string disk = vt::VmRequireDisk("VSATA-0001");
    vlibc::UniqueFd fd(open(disk.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(fd);
    uint8_t ata[512], sat[512];
    ASSERT_EQ(ata_command_interface(fd.get(), SMART_CMD_IDENTIFY, reinterpret_cast<char *>(ata)),
              0);
    ASSERT_EQ(sat_command_interface(fd.get(), SMART_CMD_IDENTIFY, reinterpret_cast<char *>(sat)),
              0);
    EXPECT_EQ(memcmp(ata, sat, 512), 0);
    EXPECT_TRUE(velshw::smart::AtaIdentifyCheck(sat));
    char firm[16], serial[32];
    velshw::smart::AtaIdentifyFirmSerialParse(sat, firm, sizeof(firm), serial, sizeof(serial));
    EXPECT_STREQ(serial, "VSATA-0001");
    EXPECT_STREQ(firm, "82.00A82");

    EXPECT_EQ(ata_command_interface(fd.get(), SMART_CMD_PROBE, nullptr), 0);
    EXPECT_EQ(sat_command_interface(fd.get(), SMART_CMD_ENABLE, reinterpret_cast<char *>(sat)), 0);
    ASSERT_EQ(sat_command_interface(fd.get(), SMART_CMD_READ_VALUES, reinterpret_cast<char *>(sat)),
              0);
    ASSERT_EQ(ata_command_interface(fd.get(), SMART_CMD_READ_VALUES, reinterpret_cast<char *>(ata)),
              0);
    EXPECT_TRUE(velshw::smart::SmartChecksumOk(sat));
    const auto *values = reinterpret_cast<const ATA_SMART_VALUES *>(sat);
    EXPECT_NE(velshw::smart::SmartAttrFind(values, 9), nullptr);
    char mode[512] = {};
    ASSERT_EQ(sat_command_interface(fd.get(), SMART_CMD_CHECK_POWER_MODE, mode), 0);
    EXPECT_EQ(static_cast<uint8_t>(mode[0]), 0xFF); // active or idle
    ASSERT_EQ(ata_command_interface(fd.get(), SMART_CMD_CHECK_POWER_MODE, mode), 0);
    EXPECT_EQ(static_cast<uint8_t>(mode[0]), 0xFF);
}

// SMART values, thresholds and the temperature attribute against smartctl -A.
TEST(SmartDataReadVm, ValuesThresholdsAndTemperature) {
    VELS_REQUIRE_VM();
    PortMasksForThisBoot();
    std::string disk = vt::VmRequireDisk("VSATA-0001");
    ATA_SMART_VALUES values;
    ATA_SMART_THRESHOLDS thresholds;
    ASSERT_EQ(SmartDataRead(disk.c_str(), &values, &thresholds), 0);
    vt::RunResult r = vt::RunProgram({"smartctl", "-A", disk});
    int temp = SmartTemperatureAttr194Get(&values);
    if (temp < 0)
        temp = SmartTemperatureAttr190Get(&values);
    ASSERT_GE(temp, 0) << r.out;
    for (const char *id : {"\n190 ", "\n194 "}) {
        size_t at = r.out.find(id);
        if (at == std::string::npos)
            continue;
        std::string line = r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(" " + std::to_string(temp)), std::string::npos) << line;
    }
    char text[32];
    const ATA_SMART_ATTRIBUTE *hours = velshw::smart::SmartAttrFind(&values, 9);
    ASSERT_NE(hours, nullptr);
    long long h = smartctl_attrib_raw_value_parse(text, hours);
    size_t at = r.out.find("Power_On_Hours");
    ASSERT_NE(at, std::string::npos) << r.out;
    std::string line = Trim(r.out.substr(at, r.out.find('\n', at) - at));
    EXPECT_EQ(line.substr(line.find_last_of(' ') + 1), std::to_string(h)) << line;
}

// Where the emulated disk rejects a command, that rejection is the failure.
TEST(DriveCommandsVm, RejectedCommandsFail) {
    VELS_REQUIRE_VM();
    std::string usb = vt::VmRequireDisk("VUSB-0003");
    vlibc::UniqueFd fd(open(usb.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(fd);
    char data[512];
    memset(data, 0x5A, sizeof(data));
    EXPECT_EQ(sat_command_interface(fd.get(), SMART_CMD_IDENTIFY, data), -1);
    EXPECT_EQ(data[0], 0); // cleared, and reported as the failure it is
    std::string sata = vt::VmRequireDisk("VSATA-0001");
    vlibc::UniqueFd sfd(open(sata.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(sfd);
    // The emulated SATA disk keeps no self-test log: the device aborts the command.
    int selftest = sat_command_interface(sfd.get(), SMART_CMD_READ_LOG_SELFTEST, data);
    vt::RunResult r = vt::RunProgram({"smartctl", "-l", "selftest", sata});
    if (r.out.find("SMART Self-test log structure revision") == std::string::npos) {
        EXPECT_EQ(selftest, -1) << r.out;
    }
}

// Device-mapper slaves of a linear device over two disks, made with dmsetup.
TEST(VELSDiskDmSlavesGetVm, LinearDeviceOverTwoDisks) {
    VELS_REQUIRE_VM();
    vt::RunProgram({"modprobe", "dm_mod"});
    std::string a = vt::VmRequireDisk("VSCSI-0004");
    std::string b = vt::VmRequireDisk("VSAS-0005");
    std::string table = "0 32768 linear " + a + " 0\n32768 32768 linear " + b + " 0\n";
    vt::WriteFile("/tmp/dm-table", table);
    vt::RunResult r = vt::RunProgram({"dmsetup", "create", "velsdm", "/tmp/dm-table"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    char real[PATH_MAX];
    ASSERT_NE(realpath("/dev/mapper/velsdm", real), nullptr);
    std::string dm = real; // "/dev/dm-N"
    EXPECT_EQ(VELSDiskIsDeviceMapper(dm.c_str()), 1);
    EXPECT_EQ(VELSDiskIsDeviceMapper(a.c_str()), 0);
    VLIBSZLIST *list = nullptr;
    ASSERT_EQ(VELSDiskDmSlavesGet(dm.c_str(), &list), 0);
    vlibc::SzListPtr owner(list);
    VLIBCSzListSort(list, LIST_SORTED);
    std::vector<std::string> got, want = {a.substr(5), b.substr(5)};
    for (int i = 0; i < list->count; i++)
        got.emplace_back(VLIBCSzListGet(list, i));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    vt::RunResult deps = vt::RunProgram({"dmsetup", "deps", "-o", "devname", "velsdm"});
    for (const auto &n : want)
        EXPECT_NE(deps.out.find("(" + n + ")"), std::string::npos) << deps.out;
    EXPECT_EQ(VELSDiskIsRunning(dm.c_str()), 0); // without multipath the dm device itself
    vt::WriteSettings("/etc.defaults/velsinfo.conf", {{"support_multipath", "yes"}});
    vt::RunProgram({"dmsetup", "remove", "velsdm"});
}

// Partitions made with sfdisk: the kernel's partition names parsed back.
TEST(VELSDevPartitionParseVm, PartitionsOfASataDisk) {
    VELS_REQUIRE_VM();
    std::string disk = vt::VmRequireDisk("VSATA-0002");
    vt::RunResult r = vt::RunProgram(
        {"sh", "-c", "printf 'label: dos\\n,8M\\n,8M\\n,8M\\n' | sfdisk -q " + disk});
    ASSERT_EQ(r.status, 0) << r.err;
    vt::RunProgram({"udevadm", "settle"});
    for (int n = 1; n <= 3; n++) {
        std::string part = vt::VmPartition(disk, n);
        ASSERT_TRUE(
            vt::FileExists("/sys/block/" + disk.substr(5) + "/" + part.substr(5) + "/partition") ||
            access(part.c_str(), F_OK) == 0)
            << part;
        char name[32];
        EXPECT_EQ(VELSDevPartitionParse(part.c_str(), name, sizeof(name)), n);
        EXPECT_EQ(std::string("/dev/") + name, disk);
        char base[32];
        EXPECT_EQ(VELSDiskPartitionNumGet(part.substr(5).c_str(), base, sizeof(base)), n);
        EXPECT_EQ(LsblkField(part, "pkname"), disk.substr(5));
        EXPECT_EQ(Trim(vt::ReadFile("/sys/class/block/" + part.substr(5) + "/partition")),
                  std::to_string(n));
    }

    // An MD array over two of the partitions: a device of its own name, no partition, no
    // device-mapper device, and no port.
    r = vt::RunProgram({"mdadm", "--create", "/dev/md9", "--run", "--level=1", "--raid-devices=2",
                        "--metadata=1.2", vt::VmPartition(disk, 1), vt::VmPartition(disk, 2)});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    char name[32];
    EXPECT_EQ(VELSDevPartitionParse("/dev/md9", name, sizeof(name)), 0);
    EXPECT_STREQ(name, "md9");
    EXPECT_EQ(VELSDevNameGet("/dev/md9", name, sizeof(name)), 0);
    EXPECT_STREQ(name, "md9");
    EXPECT_EQ(VELSDiskIsDeviceMapper("/dev/md9"), 0);
    EXPECT_EQ(VELSDiskPortTypeGet("/dev/md9"), 0);
    EXPECT_EQ(LsblkField("/dev/md9", "type"), "raid1");
    vt::RunProgram({"mdadm", "--stop", "/dev/md9"});
}

// The disk-status debug file: invented values for a disk found by the serial its identify
// data gives, only while the feature is on and only from a root-owned file.
TEST(VELSDiskStatusDebugGetVm, ValuesBySerialSection) {
    VELS_REQUIRE_VM();
    PortMasksForThisBoot();
    vt::WriteSettings(
        "/etc.defaults/velsinfo.conf",
        {{"internalportcfg", "0xff"}, {"usbportcfg", "0x0"}, {"support_disk_status_debug", "yes"}});
    std::string disk = vt::VmRequireDisk("VSATA-0001");
    std::string other = vt::VmRequireDisk("VSATA-0002");
    vt::WriteFile("/tmp/.disk_status_debug",
                  "[VSATA-0001]\ntemp=\"45\"\nsmart_test=\"aborted\"\nsmart_info=\";;\"\n"
                  "unc=\"abc\"\nlife=\"99999999999999999999\"\nadv_code=\"ADV-123\"\n"
                  "[OTHER]\ntemp=\"50\"\n");
    int value = -7;
    EXPECT_EQ(VELSDiskStatusDebugTempGet(disk.c_str(), &value), 1);
    EXPECT_EQ(value, 45);
    EXPECT_EQ(VELSDiskStatusDebugSmartTestGet(disk.c_str(), &value), 1);
    EXPECT_EQ(value, DISK_DEBUG_SMART_TEST_ABORTED);
    DISK_DEBUG_SMART_INFO *head = nullptr;
    EXPECT_EQ(VELSDiskStatusDebugSmartInfoGet(disk.c_str(), &head), 1);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(VELSDiskStatusDebugUncGet(disk.c_str(), &value), 0);
    EXPECT_EQ(VELSDiskStatusDebugLifeGet(disk.c_str(), &value), 0);
    char adv[4];
    EXPECT_EQ(VELSDiskStatusDebugAdvCodeGet(disk.c_str(), adv, sizeof(adv)), 1);
    EXPECT_STREQ(adv, "ADV");
    EXPECT_EQ(VELSDiskStatusDebugTempGet(other.c_str(), &value), 0);
    // A file of another user is not honoured.
    ASSERT_EQ(chown("/tmp/.disk_status_debug", 1000, 1000), 0);
    EXPECT_EQ(VELSDiskStatusDebugTempGet(disk.c_str(), &value), 0);
    unlink("/tmp/.disk_status_debug");
    ASSERT_EQ(symlink("/etc.defaults/velsinfo.conf", "/tmp/.disk_status_debug"), 0);
    EXPECT_EQ(VELSDiskStatusDebugTempGet(disk.c_str(), &value), 0);
}

// The serial rule for the maker's own rotating disks with a masked serial: the fourth
// character "0" reads as "1", except in the raw reading.
TEST(VELSDiskSerialReadVm, MaskedSerialOfTheMakersDisk) {
    VELS_REQUIRE_VM();
    PortMasksForThisBoot();
    std::string disk = vt::VmRequireDisk("ZXA01234");
    std::string cache = "/run/velsstorage/disks/" + disk.substr(5) + "/";
    vt::WriteFile(cache + "vendor", "Velstrom\n");
    vt::WriteFile(cache + "mask_serial", "1\n");
    char serial[32], firm[32];
    ASSERT_EQ(VELSDiskSerialRead(disk.c_str(), serial, sizeof(serial)), 0);
    EXPECT_STREQ(serial, "ZXA11234");
    ASSERT_EQ(VELSDiskFirmSerialRead(disk.c_str(), firm, sizeof(firm), serial, sizeof(serial)), 0);
    EXPECT_STREQ(serial, "ZXA01234");
    EXPECT_STREQ(firm, "SC60");
    vt::WriteFile(cache + "mask_serial", "0\n");
    EXPECT_EQ(VELSDiskIsMaskSerial(disk.c_str()), 0);
    ASSERT_EQ(VELSDiskSerialRead(disk.c_str(), serial, sizeof(serial)), 0);
    EXPECT_STREQ(serial, "ZXA01234");
    EXPECT_EQ(VELSDiskSerialRead(disk.c_str(), serial, 19), -1); // under 20 bytes refused
}

// The SCT probe reads the identify dump of the real tool, compared with smartctl's view of the
// same word.
TEST(VELSDiskSctCmdSupportProbeVm, IdentifyWord206) {
    VELS_REQUIRE_VM();
    PortMasksForThisBoot();
    vt::WriteSettings(
        "/etc.defaults/velsinfo.conf",
        {{"internalportcfg", "0xff"}, {"usbportcfg", "0x0"}, {"support_sct_cmd", "yes"}});
    vt::MkdirP("/usr/vels/bin");
    unlink("/usr/vels/bin/sg_sat_identify");
    ASSERT_EQ(symlink("/usr/bin/sg_sat_identify", "/usr/vels/bin/sg_sat_identify"), 0);
    std::string disk = vt::VmRequireDisk("VSATA-0001");
    vt::RunResult c = vt::RunProgram({"smartctl", "-c", disk});
    int want = 0;
    size_t at = c.out.find("SCT capabilities:");
    if (at != std::string::npos) {
        size_t open = c.out.find("(0x", at);
        want = static_cast<int>(strtol(c.out.c_str() + open + 1, nullptr, 16) & 1);
    }
    EXPECT_EQ(VELSDiskSctCmdSupportProbe(disk.c_str()), want) << c.out;
    vt::RunResult raw = vt::RunProgram({"sg_sat_identify", disk});
    EXPECT_NE(raw.out.find("Response for IDENTIFY DEVICE ATA"), std::string::npos) << raw.out;
}

} // namespace
