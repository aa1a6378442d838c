// SmartDataRead: the SMART values and thresholds of a disk through its command interface.
#include <velshw/smart.h>
#include <vlibc/owners.hpp>

#include <cstring>
#include <fcntl.h>
#include <syslog.h>

#include "velshw_log.h"
#include "velshw_smart_internal.h"

namespace vs = velshw::smart;

namespace {

int SmartValuesRead(int fd, SMART_COMMAND_INTERFACE iface, ATA_SMART_VALUES *pValues) {
    if (iface == sas_command_interface)
        return -1;
    return iface(fd, SMART_CMD_READ_VALUES, reinterpret_cast<char *>(pValues));
}

} // namespace

extern "C" int SmartDataRead(const char *szDevPath, ATA_SMART_VALUES *pValues,
                             ATA_SMART_THRESHOLDS *pThresholds) {
    if (szDevPath == nullptr || pValues == nullptr) {
        VELSHW_LOG_FUNC("Bad parameter");
        return -1;
    }
    vlibc::UniqueFd fd(open(szDevPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        VELSHW_LOG_FUNC("open device %s fail", szDevPath);
        return -1;
    }
    SMART_COMMAND_INTERFACE iface = VELSSmartCommandInterfaceGet(szDevPath);
    if (SmartValuesRead(fd.get(), iface, pValues) != 0 &&
        SmartValuesRead(fd.get(), iface, pValues) != 0) {
        VELSHW_LOG_FUNC("read value %s fail", szDevPath);
        return -1;
    }
    if (pThresholds != nullptr) {
        if (iface == sas_command_interface ||
            iface(fd.get(), SMART_CMD_READ_THRESHOLDS, reinterpret_cast<char *>(pThresholds)) !=
                0 ||
            !vs::SmartChecksumOk(pThresholds)) {
            VELSHW_LOG_FUNC("read threshhold %s fail", szDevPath);
            return -1;
        }
    }
    return 0;
}
