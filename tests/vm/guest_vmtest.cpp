// What the appliance VM shows its test programs: the disks declared in guest_vmtest.vm with
// their model, serial and firmware, as the kernel, udev, lsblk and smartctl see them; the MTD
// flash; the appliance sandbox's layout.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/strings.h"
#include "support/syslog.h"
#include "support/vm.h"

#include <json-c/json.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <syslog.h>
#include <unistd.h>

namespace {

using vels::test::FileExists;
using vels::test::ReadFile;
using vels::test::RunProgram;
using vels::test::RunResult;

struct DeclaredDisk {
    const char *serial;
    const char *model;
    const char *fw;
    const char *tran;     // lsblk's transport
    const char *sys_path; // a part of the device's sysfs path that tells the bus apart
    bool ata;             // answers ATA commands (smartctl reads IDENTIFY)
};

[[maybe_unused]] void PrintTo(const DeclaredDisk &d, std::ostream *os) {
    *os << d.serial;
}

// As guest_vmtest.vm declares them.
const DeclaredDisk kDisks[] = {
    {"VSATA-0001", "VELS HD4000 SATA", "VF01", "sata", "/ata", true},
    {"VSATA-0002", "VELS SSD 240", "VS22", "sata", "/ata", true},
    {"VUSB-0003", "VELS USB KEY", "1.20", "usb", "/usb", false},
    {"VSCSI-0004", "VELS SCSI DISK", "S104", "", "/virtio", false},
    {"VSAS-0005", "VELS SAS DISK", "A105", "", "/host", false},
};

using vels::test::Trim;

std::string SysAttr(const std::string &disk, const std::string &attr) {
    return Trim(ReadFile("/sys/block/" + disk.substr(5) + "/device/" + attr));
}

// NAME=value lines of udevadm's property query.
std::map<std::string, std::string> UdevProperties(const std::string &disk) {
    RunResult r = RunProgram({"udevadm", "info", "--query=property", "--name=" + disk});
    std::map<std::string, std::string> props;
    size_t pos = 0;
    while (pos < r.out.size()) {
        size_t end = r.out.find('\n', pos);
        std::string line = r.out.substr(pos, end - pos);
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            props[line.substr(0, eq)] = line.substr(eq + 1);
        pos = end == std::string::npos ? r.out.size() : end + 1;
    }
    return props;
}

// One field of the disk's entry in "lsblk -J -O" ("" when null or missing).
class Lsblk {
  public:
    explicit Lsblk(const std::string &disk) {
        RunResult r = RunProgram({"lsblk", "-J", "-O", "-d", disk});
        root_ = json_tokener_parse(r.out.c_str());
    }
    Lsblk(const Lsblk &) = delete;
    Lsblk &operator=(const Lsblk &) = delete;
    ~Lsblk() { json_object_put(root_); }
    std::string Field(const char *name) const {
        json_object *devices = nullptr;
        if (root_ == nullptr || !json_object_object_get_ex(root_, "blockdevices", &devices) ||
            json_object_array_length(devices) != 1)
            return "(no lsblk entry)";
        json_object *value = nullptr;
        if (!json_object_object_get_ex(json_object_array_get_idx(devices, 0), name, &value) ||
            value == nullptr)
            return "";
        return Trim(json_object_get_string(value));
    }

  private:
    json_object *root_ = nullptr;
};

class DeclaredDiskTest : public testing::TestWithParam<DeclaredDisk> {};

TEST_P(DeclaredDiskTest, SeenWithItsModelSerialAndFirmware) {
    VELS_REQUIRE_VM();
    const DeclaredDisk &d = GetParam();
    std::string disk = vels::test::VmDiskBySerial(d.serial);
    ASSERT_FALSE(disk.empty()) << "no disk reports serial " << d.serial;
    char real[PATH_MAX];
    ASSERT_NE(realpath(("/sys/block/" + disk.substr(5)).c_str(), real), nullptr);
    EXPECT_NE(std::string(real).find(d.sys_path), std::string::npos) << real;

    // The kernel's SCSI view: model cut to the 16 bytes of INQUIRY, vendor "ATA" for SATA.
    EXPECT_EQ(SysAttr(disk, "model"), std::string(d.model).substr(0, 16));
    if (d.ata)
        EXPECT_EQ(SysAttr(disk, "vendor"), "ATA");
    else
        EXPECT_EQ(SysAttr(disk, "rev"), d.fw);

    Lsblk lsblk(disk);
    EXPECT_EQ(lsblk.Field("serial"), d.serial);
    EXPECT_EQ(lsblk.Field("model"), d.model);
    EXPECT_EQ(lsblk.Field("rev"), d.fw);
    EXPECT_EQ(lsblk.Field("tran"), d.tran);

    auto udev = UdevProperties(disk);
    EXPECT_EQ(udev["ID_SERIAL_SHORT"], d.serial);

    RunResult smart = RunProgram({"smartctl", "-i", disk});
    if (d.ata) {
        EXPECT_EQ(vels::test::LabelledField(smart.out, "Device Model:"), d.model) << smart.out;
        EXPECT_EQ(vels::test::LabelledField(smart.out, "Serial Number:"), d.serial) << smart.out;
        EXPECT_EQ(vels::test::LabelledField(smart.out, "Firmware Version:"), d.fw) << smart.out;
    } else if (std::string(d.tran) != "usb") {
        EXPECT_EQ(vels::test::LabelledField(smart.out, "Product:"),
                  std::string(d.model).substr(0, 16))
            << smart.out;
        EXPECT_EQ(vels::test::LabelledField(smart.out, "Revision:"), d.fw) << smart.out;
        EXPECT_EQ(vels::test::LabelledField(smart.out, "Serial number:"), d.serial) << smart.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Vm, DeclaredDiskTest, testing::ValuesIn(kDisks));

TEST(VmDisks, EveryDeclaredDiskOnce) {
    VELS_REQUIRE_VM();
    EXPECT_EQ(vels::test::VmDisks().size(), std::size(kDisks));
    EXPECT_EQ(vels::test::VmDiskBySerial("VNONE-9999"), "");
}

TEST(VmSmart, SataDiskAnswersSmartData) {
    VELS_REQUIRE_VM();
    RunResult r = RunProgram({"smartctl", "-A", vels::test::VmRequireDisk("VSATA-0001")});
    for (const char *attr : {"Raw_Read_Error_Rate", "Power_On_Hours"})
        EXPECT_NE(r.out.find(attr), std::string::npos) << r.out;
}

TEST(VmMtd, FlashHasTheDeclaredGeometry) {
    VELS_REQUIRE_VM();
    EXPECT_NE(ReadFile("/proc/mtd").find("mtd0: 00400000 00010000"), std::string::npos)
        << ReadFile("/proc/mtd");
    int fd = open("/dev/mtd0", O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0) << "open /dev/mtd0: " << strerror(errno);
    mtd_info_user info{};
    ASSERT_EQ(ioctl(fd, MEMGETINFO, &info), 0) << strerror(errno);
    close(fd);
    EXPECT_EQ(info.size, 4u * 1024 * 1024);
    EXPECT_EQ(info.erasesize, 64u * 1024);
}

TEST(VmLayout, AppliancePathsAreTheGuests) {
    VELS_REQUIRE_VM();
    EXPECT_EQ(geteuid(), 0u);
    EXPECT_TRUE(vels::test::InSandbox()) << "the VM also lays the sandbox's layout";
    // The trees are read-only; the root, /tmp and the appliance's paths are writable.
    EXPECT_NE(access(VELS_SOURCE_DIR, W_OK), 0);
    EXPECT_EQ(errno, EROFS);
    EXPECT_NE(access(VELS_BINARY_DIR, W_OK), 0);
    vels::test::WriteFile("/etc.defaults/vm-probe", "written in the guest\n");
    EXPECT_EQ(ReadFile("/etc.defaults/vm-probe"), "written in the guest\n");
    for (const char *dir : {"/tmp", "/run", "/var/log"})
        EXPECT_EQ(access(dir, W_OK), 0) << dir;
}

TEST(VmLayout, SyslogReachesTheStandin) {
    VELS_REQUIRE_VM();
    openlog("guest_vmtest", LOG_PID, LOG_USER);
    syslog(LOG_INFO, "%s", "vm syslog probe");
    closelog();
    EXPECT_TRUE(vels::test::SyslogContains("guest_vmtest")) << ReadFile(vels::test::kSandboxSyslog);
    EXPECT_TRUE(vels::test::SyslogContains("vm syslog probe"));
}

TEST(VmLayout, KernelHasTheAppliancesDrivers) {
    VELS_REQUIRE_VM();
    std::string fs = ReadFile("/proc/filesystems");
    for (const char *type : {"vfat", "ext4"})
        EXPECT_NE(fs.find(type), std::string::npos) << type;
    EXPECT_TRUE(FileExists("/proc/mdstat"));
}

} // namespace
