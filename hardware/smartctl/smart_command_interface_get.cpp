// VELSSmartCommandInterfaceGet: the command interface that suits a disk.
#include <velshw/disk.h>
#include <velshw/smart.h>

#include "velshw_log.h"

namespace {

enum Backend { kAta, kSat, kSas, kMarvell };

constexpr SMART_COMMAND_INTERFACE kBackends[] = {
    ata_command_interface,
    sat_command_interface,
    sas_command_interface,
    marvell_command_interface,
};

Backend Choose(const char *szDevPath) {
    int protocol = VELSDiskScsiProtocolGet(szDevPath);
    int container = 0;
    if (VELSDiskContainerGet(szDevPath, &container) != 0) {
        VELSHW_LOG_ERR("Failed to get container of %s, return ata_command_interface instead",
                       szDevPath != nullptr ? szDevPath : "(null)");
        return kAta;
    }
    if (protocol == 1 || container == DISK_CONTAINER_EXTERNAL)
        return kSat;
    if (protocol == 2)
        return kSas;
    if (VELSDiskIsMvSocDriver(szDevPath) == 1)
        return kMarvell;
    if (VELSDiskIsMv1475Driver(szDevPath) == 1)
        return kSat;
    return kAta;
}

} // namespace

extern "C" SMART_COMMAND_INTERFACE VELSSmartCommandInterfaceGet(const char *szDevPath) {
    return kBackends[Choose(szDevPath)];
}
