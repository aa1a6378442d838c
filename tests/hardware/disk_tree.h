// Fabricated sysfs trees of disks, in the shape a real kernel shows, under a root: "" for the
// appliance sandbox's own /sys, a temporary directory for the readers that take a root:
// /sys/block/<name> is a link into /sys/devices under the disk's PCI controller, ATA port,
// SCSI host, target and device; the device's attributes, the host's driver name and the ATA
// port number sit where the kernel puts them.
#pragma once

#include "support/files.h"
#include "support/kernel.h"

#include <cerrno>
#include <string>
#include <sys/mount.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vels::test {

inline void Symlink(const std::string &target, const std::string &link) {
    MkdirP(link.substr(0, link.rfind('/')));
    unlink(link.c_str());
    if (symlink(target.c_str(), link.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "symlink " + link);
}

// Covers /sys/block, /sys/devices and /sys/class with empty trees.
inline void SysTreeInit() {
    FabricateSys("block");
    FabricateSys("devices");
    FabricateSys("class");
}

// Cases name only the fields they change (designated initializers leave the others default).
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
struct DiskSpec {
    std::string name = "sda";
    int host = 0;
    int ataPort = 1;
    std::string pci = "0000:00:1f.2";
    std::string driver = "ahci";
    std::string vendor = "ATA     ";
    std::string model = "QEMU HARDDISK   ";
    std::string rotational = "1\n";
    std::string size = "20971520\n";
    std::string dev = "8:0";
    std::string state = "running";
    std::vector<int> partitions;
};

// Returns the disk's directory under /sys/devices (without the root).
inline std::string SataDisk(const DiskSpec &d, const std::string &root = "") {
    const std::string h = "host" + std::to_string(d.host);
    const std::string t = "target" + std::to_string(d.host) + ":0:0";
    const std::string l = std::to_string(d.host) + ":0:0:0";
    const std::string ata = "ata" + std::to_string(d.ataPort);
    const std::string ctrl = "/sys/devices/pci0000:00/" + d.pci;
    const std::string hostDir = ctrl + "/" + ata + "/" + h;
    std::string devDir = hostDir + "/" + t + "/" + l;
    const std::string blockDir = devDir + "/block/" + d.name;
    WriteFile(root + ctrl + "/vendor", "0x8086\n");
    WriteFile(root + ctrl + "/device", "0x2922\n");
    WriteFile(root + ctrl + "/" + ata + "/ata_port/" + ata + "/port_no",
              std::to_string(d.ataPort) + "\n");
    WriteFile(root + hostDir + "/scsi_host/" + h + "/proc_name", d.driver + "\n");
    Symlink("../../devices/pci0000:00/" + d.pci + "/" + ata + "/" + h + "/scsi_host/" + h,
            root + "/sys/class/scsi_host/" + h);
    WriteFile(root + devDir + "/vendor", d.vendor + "\n");
    WriteFile(root + devDir + "/model", d.model + "\n");
    WriteFile(root + devDir + "/state", d.state + "\n");
    WriteFile(root + blockDir + "/queue/rotational", d.rotational);
    WriteFile(root + blockDir + "/queue/logical_block_size", "512\n");
    WriteFile(root + blockDir + "/size", d.size);
    WriteFile(root + blockDir + "/dev", d.dev + "\n");
    Symlink("../../../" + l, root + blockDir + "/device");
    for (int p : d.partitions) {
        const std::string part = d.name + std::to_string(p);
        WriteFile(root + blockDir + "/" + part + "/partition", std::to_string(p) + "\n");
        WriteFile(root + blockDir + "/" + part + "/size", "2048\n");
    }
    Symlink("../devices/pci0000:00/" + d.pci + "/" + ata + "/" + h + "/" + t + "/" + l + "/block/" +
                d.name,
            root + "/sys/block/" + d.name);
    return devDir;
}

// A device-mapper device whose slaves are links to the slave disks' block directories.
inline void DmDevice(const std::string &name, const std::string &dev,
                     const std::vector<std::string> &slaves, bool slavesDir = true,
                     const std::string &root = "") {
    const std::string dir = root + "/sys/devices/virtual/block/" + name;
    WriteFile(dir + "/dev", dev + "\n");
    WriteFile(dir + "/size", "2048\n");
    if (slavesDir)
        MkdirP(dir + "/slaves");
    for (const std::string &s : slaves)
        Symlink("../../../../../block/" + s, dir + "/slaves/" + s);
    Symlink("../devices/virtual/block/" + name, root + "/sys/block/" + name);
}

// Puts content over /proc/devices (the sandbox's own mount namespace only).
inline void ProcDevicesCover(const std::string &content) {
    WriteFile("/tmp/proc-devices", content);
    if (mount("/tmp/proc-devices", "/proc/devices", nullptr, MS_BIND, nullptr) != 0)
        throw std::system_error(errno, std::generic_category(), "bind /proc/devices");
}

} // namespace vels::test
