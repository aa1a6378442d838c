#include "support/vm.h"

#include "support/files.h"
#include "support/strings.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

namespace vels::test {
namespace {

std::string ReadIfThere(const std::string &path) {
    try {
        return FileExists(path) ? ReadFile(path) : "";
    } catch (const std::exception &) {
        return "";
    }
}

} // namespace

bool InVm() {
    const char *v = std::getenv("VELS_VM");
    return v != nullptr && std::string(v) == "1" && access(kVmMarker, F_OK) == 0;
}

std::string VmUnavailableReason() {
    const char *why = std::getenv("VELS_VM_UNAVAILABLE");
    if (why != nullptr && *why != '\0')
        return why;
    return "not running inside the appliance VM (run through ctest or tests/vm/vels-vm)";
}

std::string VmDiskSerial(const std::string &block_name) {
    const std::string sys = "/sys/block/" + block_name;
    // Page 0x80: a four-byte header, then the serial (page length in byte 3).
    std::string page = ReadIfThere(sys + "/device/vpd_pg80");
    if (page.size() > 4) {
        size_t len = static_cast<unsigned char>(page[3]);
        std::string serial = Trim(page.substr(4, len));
        if (!serial.empty())
            return serial;
    }
    // A USB disk: the serial string of the USB device above it.
    char real[PATH_MAX];
    if (realpath(sys.c_str(), real) == nullptr)
        return "";
    for (std::string dir = real; dir.size() > 1; dir = dir.substr(0, dir.rfind('/'))) {
        if (FileExists(dir + "/idVendor"))
            return Trim(ReadIfThere(dir + "/serial"));
    }
    return "";
}

std::vector<std::string> VmDisks() {
    std::vector<std::string> disks;
    for (const std::string &name : ListDir("/sys/block"))
        if (name.rfind("sd", 0) == 0)
            disks.push_back(name);
    return disks;
}

std::string VmDiskBySerial(const std::string &serial) {
    for (const std::string &name : VmDisks())
        if (VmDiskSerial(name) == serial)
            return "/dev/" + name;
    return "";
}

std::string VmRequireDisk(const std::string &serial) {
    std::string disk = VmDiskBySerial(serial);
    if (disk.empty())
        throw std::runtime_error("no disk with serial " + serial + " in the VM");
    return disk;
}

std::string VmPartition(const std::string &disk, int n) {
    bool digit_end = !disk.empty() && std::isdigit(static_cast<unsigned char>(disk.back()));
    return disk + (digit_end ? "p" : "") + std::to_string(n);
}

} // namespace vels::test
