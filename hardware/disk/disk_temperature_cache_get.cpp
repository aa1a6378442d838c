// VELSDiskTemperatureCacheGet: the temperature the storage service cached for the disk.
#include <velshw/disk_cache.h>
#include <velshw/disk_temperature.h>

#include "velshw_log.h"

extern "C" int VELSDiskTemperatureCacheGet(const char *szDevPath) {
    if (szDevPath == nullptr) {
        VELSHW_LOG_ERR("Device Path shouldn't be NULL");
        return -1;
    }
    int value = -1;
    if (VELSDiskCacheIntGet(szDevPath, "temperature", &value) != 0)
        return -1;
    return value;
}
