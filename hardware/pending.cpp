// Functions of this library that are not built yet: each logs that it is missing and
// returns its failure value.
#include <velshw/boot_lock.h>
#include <velshw/disk.h>
#include <velshw/system.h>

#include "log.h"

int VELSDiskSysDevicePathGet(char * /*szDevPath*/, int /*cbDevPath*/) {
    VELSHW_LOG_ERR("VELSDiskSysDevicePathGet is not available yet");
    return -1;
}

int VELSSysStatusDump(void) {
    VELSHW_LOG_ERR("VELSSysStatusDump is not available yet");
    return -1;
}
