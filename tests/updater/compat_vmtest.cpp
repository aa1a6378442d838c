// The pre-check's drive firmware warning on a real (emulated) drive of the maker's own, in the
// appliance VM: the disk compatibility database shipped in the update decides.
#include "support/files.h"
#include "support/run.h"
#include "support/sandbox.h"
#include "support/syslog.h"
#include "support/vm.h"

#include <updt/compat.h>
#include <updt/updater.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace vt = vels::test;

namespace {

constexpr const char *kUpdate = "/tmp/upd";

// The database's verdict on the drive's model, whatever its firmware.
std::string Db(const char *verdict) {
    return std::string(R"({"disk_compatbility_info": {"HAT3300-4T": {"default": )"
                       R"({"compatibility_interval": [{"compatibility": ")") +
           verdict + "\"}]}}}}";
}

std::string Reason() {
    for (const std::string &line : vt::ReadLines("/tmp/customized_reason"))
        if (line.rfind("reason=", 0) == 0) {
            std::string v = line.substr(7);
            return v.size() >= 2 && v.front() == '"' && v.back() == '"' ? v.substr(1, v.size() - 2)
                                                                        : v;
        }
    return "<none>";
}

void Appliance(const std::string &db, int version) {
    const std::string disk = vt::VmRequireDisk("VPRE-0001");
    const int index = disk.back() - 'a';
    char mask[32];
    snprintf(mask, sizeof mask, "0x%x", 1u << index);
    vt::WriteSettings("/etc.defaults/velsinfo.conf",
                      {{"unique", "vels_x86_64_vx1621"},
                       {"upnpmodelname", "VX1621"},
                       {"internalportcfg", mask},
                       {"usbportcfg", "0x0"},
                       {"esataportcfg", "0x0"},
                       {"support_disk_compatibility", "yes"},
                       // A virtual unit: its disks answer SCSI commands, not ATA ones.
                       {"velsbios", "kvmx64"}});
    vt::WriteSettings("/etc.defaults/VERSION", {{"majorversion", "7"},
                                                {"minorversion", "2"},
                                                {"buildphase", "0"},
                                                {"buildnumber", "72806"},
                                                {"base", "72806"},
                                                {"nano", "0"}});
    vt::WriteSettings(std::string(kUpdate) + "/VERSION", {{"unique", "vels_x86_64_vx1621"},
                                                          {"majorversion", "7"},
                                                          {"minorversion", "3"},
                                                          {"buildphase", "0"},
                                                          {"buildnumber", "80000"},
                                                          {"extractsize", "1024"},
                                                          {"packageextractsize", "1024"},
                                                          {"indexdbextractsize", "0"},
                                                          {"velshdpackimgextractsize", "0"}});
    vt::WriteSettings(std::string(kUpdate) + "/texts/enu/strings",
                      {{"fwupgrade_upgrade_vxo_warning", "Update the drive firmware first"},
                       {"must_read_description_short", "Read this"}});
    const std::string src = std::string(kUpdate) + "/src/disk-compatibility";
    vt::WriteFile(src + "/vx1621_host_v7.version", std::to_string(version) + "\n");
    vt::WriteFile(src + "/vx1621_host_v7.db", db);
    ASSERT_EQ(vt::RunProgram({"tar", "-cf", std::string(kUpdate) + "/DiskCompatibilityDB.tar", "-C",
                              std::string(kUpdate) + "/src", "disk-compatibility"})
                  .status,
              0);
    vt::RunProgram({"rm", "-rf", std::string(kUpdate) + "/src"});
    vt::MkdirP("/var/lib/disk-compatibility");
    snprintf(gUPDTProgramPath, sizeof gUPDTProgramPath, "%s/updater", kUpdate);
    snprintf(gUPDTLanguage, sizeof gUPDTLanguage, "enu");
}

} // namespace

TEST(UPDTCheckUpgradeCompat, DriveTheUpdateDoesNotSupportWarns) {
    VELS_REQUIRE_VM();
    struct Case {
        const char *verdict;
        int result;
        const char *reason;
    };
    const Case cases[] = {
        {"support", 0, ""},
        {"not_support", 62, "Update the drive firmware first<br>"},
        {"unverified", 62, "Update the drive firmware first<br>"},
    };
    int version = 1;
    for (const Case &c : cases) {
        // Each update ships a newer database, which the pre-check installs before it asks.
        Appliance(Db(c.verdict), version++);
        const int result = UPDTCheckUpgradeCompat();
        EXPECT_EQ(result, c.result) << c.verdict;
        if (result != c.result)
            for (const std::string &line : vt::SyslogLines())
                ADD_FAILURE() << "syslog: " << line;
        EXPECT_EQ(Reason(), c.reason) << c.verdict;
        EXPECT_EQ(vt::ReadFile("/var/lib/disk-compatibility/vx1621_host_v7.db"), Db(c.verdict));
    }
}
