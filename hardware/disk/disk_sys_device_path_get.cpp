// VELSDiskSysDevicePathGet: the device of the system partition.
#include <velshw/disk.h>
#include <vlibc/conf.h>
#include <vlibc/error.h>

#include <cstdio>

#include "velshw_log.h"
#include "velshw_paths.h"

extern "C" int VELSDiskSysDevicePathGet(char *szDevPath, int cbDevPath) {
    if (szDevPath == nullptr || cbDevPath <= 0) {
        VELSHW_LOG_ERR("out put szDevPath can not be NULL and path length can't be zero");
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return -1;
    }
    size_t size = static_cast<size_t>(cbDevPath);
    int n;
    if (VLIBCConfSupportRaid())
        n = snprintf(szDevPath, size, "%s", VELSHW_DEV_SYS_RAID);
    else if (VLIBCConfAliVxo())
        n = snprintf(szDevPath, size, "%s/%sa5", VELSHW_DEV_DIR, "sd");
    else
        n = snprintf(szDevPath, size, "%s/%sa1", VELSHW_DEV_DIR, "sd");
    // A cut path names another device ("/dev/sda" for "/dev/sda1"): the whole disk would be
    // mounted or checked in place of the system partition.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        szDevPath[0] = '\0';
        VLIBC_ERR_SET(ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    return 0;
}
