// A virtual appliance on the emulated disks of disk_enum_virtual_vmtest.vm: records carry no
// temperature, and a temperature asked for comes from the SCSI temperature log page, which the
// emulated disks do not offer (as smartctl sees it too).
#include "support/files.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/syslog.h"
#include "support/vm.h"

#include <velshw/disk.h>
#include <velshw/disk_info.h>
#include <velshw/disk_port.h>
#include <velshw/disk_temperature.h>

#include <gtest/gtest.h>

#include <string>

namespace vt = vels::test;

namespace {

const char *const kSerials[] = {"VVIRT-0001", "VVIRT-0002", "VVIRT-0003", "VVIRT-0004"};

std::string Path(const char *serial) {
    return vt::VmRequireDisk(serial);
}

class Appliance : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!vt::InVm())
            return;
        unsigned long long internal = 0;
        for (const char *serial : kSerials)
            internal |= 1ULL << VELSDiskNameIndex(Path(serial).c_str());
        char hex[32];
        snprintf(hex, sizeof(hex), "0x%llx", internal);
        vt::WriteSettings("/etc.defaults/velsinfo.conf", {{"upnpmodelname", "VXVIRT"},
                                                          {"velsbios", "kvmx64"},
                                                          {"internalportcfg", hex},
                                                          {"usbportcfg", "0x0"}});
    }
};
const auto *const kAppliance = ::testing::AddGlobalTestEnvironment(new Appliance);

TEST(VELSDiskInfoEnum, VirtualApplianceReadsNoTemperature) {
    VELS_REQUIRE_VM();
    DISK_LIST *list = nullptr;
    ASSERT_EQ(VELSDiskInfoEnum(&list, DISK_PORT_TYPE_INTERNAL, nullptr), 4);
    velshw::DiskListPtr owner(list);
    int n = 0;
    for (const DISK_LIST *p = list; p != nullptr; p = p->pNext, ++n) {
        EXPECT_EQ(p->pDiskInfo->temperature, 0) << p->pDiskInfo->szName;
        EXPECT_EQ(p->pDiskInfo->logicalBlockSize, 512);
    }
    EXPECT_EQ(n, 4);
    DISK_INFO *raw = nullptr;
    ASSERT_EQ(VELSDiskInfoGet(Path("VVIRT-0004").c_str(), &raw), 1);
    velshw::DiskInfoPtr sata(raw);
    EXPECT_EQ(sata->temperature, 0);
    EXPECT_EQ(sata->ullSize, 40ULL << 20);
}

// On a virtual machine the temperature is the SCSI log page's: the emulated disks reject it,
// and the answer is -1, for the SATA disk too (it is not asked for SMART data here).
TEST(VELSDiskTemperatureGet, LogPageRejectedByTheEmulator) {
    VELS_REQUIRE_VM();
    for (const char *serial : kSerials) {
        SCOPED_TRACE(serial);
        std::string path = Path(serial);
        vt::RunResult smart = vt::RunProgram({"smartctl", "-A", path});
        bool smartctlHasOne = smart.out.find("Current Drive Temperature") != std::string::npos;
        int t = VELSDiskTemperatureGet(path.c_str());
        if (smartctlHasOne) {
            EXPECT_GT(t, 0) << smart.out;
        } else {
            EXPECT_EQ(t, -1) << smart.out;
        }
    }
    EXPECT_TRUE(vt::SyslogContains("sas_command_interface get temp failed."));
}

} // namespace
