// VELSDiskTemperatureGet: the disk's temperature from the debug override, the SCT status log,
// the SCSI temperature log page (virtual machines) or the SMART attributes 194 and 190.
#include <velshw/disk.h>
#include <velshw/disk_info.h>
#include <velshw/disk_status.h>
#include <velshw/disk_temperature.h>
#include <velshw/smart.h>
#include <vlibc/owners.hpp>

#include <cstring>
#include <fcntl.h>

#include "velshw_log.h"

namespace {

constexpr int kLogPageTemperature = 0x0D;

// Byte 9 of the temperature log page; 0 there is a valid reading only on that page.
int LogSenseTemperature(const char *path) {
    vlibc::UniqueFd fd(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        VELSHW_LOG_ERR("open %s failed.", path);
        return -1;
    }
    char reply[SMART_SECTOR_SIZE];
    memset(reply, 0, sizeof(reply));
    if (sas_command_interface(fd.get(), SCSI_CMD_LOG_SENSE_TEMPERATURE, reply) != 0) {
        VELSHW_LOG_ERR("sas_command_interface get temp failed.");
        return -1;
    }
    unsigned char t = static_cast<unsigned char>(reply[9]);
    if (t != 0)
        return t;
    int page = reply[0] & 0x3F;
    if (page == kLogPageTemperature)
        return 0;
    VELSHW_LOG_ERR("Invaild SMART log page: %x", page);
    return -1;
}

int SmartTemperature(const char *path) {
    ATA_SMART_VALUES values;
    memset(&values, 0, sizeof(values));
    if (SmartDataRead(path, &values, nullptr) != 0) {
        VELSHW_LOG_ERR("read value %s fail", path);
        return -1;
    }
    int t = SmartTemperatureAttr194Get(&values);
    if (t == -1)
        t = SmartTemperatureAttr190Get(&values);
    return t;
}

int Source(const char *path) {
    int t = 0;
    if (VELSDiskStatusDebugTempGet(path, &t) == 1)
        return t;
    t = VELSDiskSctTemperatureGet(path);
    if (t != -1)
        return t;
    if (VELSDiskScsiProtocolGet(path) == 2)
        return LogSenseTemperature(path);
    return SmartTemperature(path);
}

} // namespace

extern "C" int VELSDiskTemperatureGet(const char *szDevPath) {
    if (szDevPath == nullptr)
        return -1;
    // A sleeping disk is not woken, and one being erased is not disturbed.
    if (VELSDiskIsRunning(VELSDiskDevNameStrip(szDevPath)) != 1 ||
        VELSDiskIsSecureErasing(szDevPath) == 1)
        return -1;
    int t = Source(szDevPath);
    return t >= 201 ? 0 : t;
}
