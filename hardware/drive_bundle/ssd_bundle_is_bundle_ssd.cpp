// VELSSSDIsBundleSSD, VELSSSDIsBundleSSDNoCache: whether an SSD is one of the maker's bundle
// SSDs.
#include <velshw/disk.h>
#include <velshw/disk_cache.h>
#include <velshw/disk_compat.h>
#include <velshw/drive_bundle.h>

#include <cerrno>
#include <cstdlib>

#include "velshw_log.h"

extern "C" int VELSSSDIsBundleSSDNoCache(const char *szDevPath) {
    if (szDevPath == nullptr) {
        VELSHW_LOG_ERR("Invalide input parameters");
        return -1;
    }
    int ssd = VELSDiskIsSSD(szDevPath);
    if (ssd < 0) {
        VELSHW_LOG_ERR("Failed to check if %s is ssd", szDevPath);
        return -1;
    }
    if (ssd == 0)
        return 0;
    if (VELSDiskCompatibilityGet(szDevPath, 1) != DISK_COMPAT_SUPPORT)
        return 0;
    DRIVE_BUNDLE_MODEL_CONF *conf = nullptr;
    int r = VELSDriveBundleModelConfGet(szDevPath, &conf);
    VELSDriveBundleModelConfFree(&conf);
    if (r < 0) {
        VELSHW_LOG_ERR("Failed to get model conf for %s", szDevPath);
        return -1;
    }
    return r == DRIVE_BUNDLE_CONF_FOUND ? 1 : 0;
}

extern "C" int VELSSSDIsBundleSSD(const char *szDevPath) {
    if (szDevPath == nullptr) {
        VELSHW_LOG_ERR("Invalid input parameters");
        return -1;
    }
    char value[32] = "";
    int r = VELSDiskAttrStrFromCacheGet(szDevPath, DISK_CACHE_IS_BUNDLE_SSD, value, sizeof(value));
    if (r < 0) {
        VELSHW_LOG_ERR("Failed to get is bundle ssd from cache");
        return -1;
    }
    if (r == 1)
        return VELSSSDIsBundleSSDNoCache(szDevPath);
    char *end = nullptr;
    errno = 0;
    long v = strtol(value, &end, 10);
    return errno == 0 && end != value && v == 1 ? 1 : 0;
}
