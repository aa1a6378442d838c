// VELSDiskPortTypeGet: where a device is attached.
#include <velshw/disk.h>
#include <velshw/disk_port.h>

#include <cstring>

#include "velshw_log.h"

extern "C" DISK_PORT_TYPE VELSDiskPortTypeGet(const char *szDisk) {
    if (szDisk == nullptr) {
        VELSHW_LOG_ERR("device path should not be NULL");
        return DISK_PORT_TYPE_NONE;
    }
    if (VELSDiskCheckValid(szDisk) == 0) {
        VELSHW_LOG(LOG_INFO, "The device %s is blocked", szDisk);
        return DISK_PORT_TYPE_BLOCKED;
    }
    if (strstr(szDisk, "mmcblk") != nullptr)
        return DISK_PORT_TYPE_MMC;
    if (strstr(szDisk, "nvc") != nullptr) {
        if (VELSM2AdapterCardModelGet(szDisk) == M2_CARD_MODEL_NONE) {
            VELSHW_LOG_ERR("Unkonwn port location of M.2 SATA device: %s", szDisk);
            return DISK_PORT_TYPE_NONE;
        }
        return DISK_PORT_TYPE_CACHE;
    }
    if (strstr(szDisk, "sysd") != nullptr)
        return DISK_PORT_TYPE_SYSD;
    char disk[32];
    if (VELSDiskPartitionNumRemove(szDisk, disk, sizeof(disk)) != 0)
        return DISK_PORT_TYPE_NONE;
    const char *name = disk;
    const char *dev = strstr(disk, "/dev");
    if (dev != nullptr)
        name = strlen(dev) >= 5 ? dev + 5 : dev + strlen(dev);
    if (strncmp(name, "velsboot", 8) == 0)
        return DISK_PORT_TYPE_BOOT;
    return VELSDiskPortTypeByName(name);
}
