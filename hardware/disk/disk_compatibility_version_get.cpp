// VELSDiskCompatibilityVersionGet: the running build and nano number.
#include <velshw/disk_compat.h>
#include <vlibc/file.h>

#include "velshw_disk_compat_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

extern "C" int VELSDiskCompatibilityVersionGet(int *pBuild, int *pNano) {
    if (pBuild == nullptr || pNano == nullptr) {
        VELSHW_LOG_ERR("Invalid input");
        return -1;
    }
    char base[16] = "", nano[16] = "";
    if (VLIBCFileGetKeyValue(VLIBC_PATH_VERSION, "base", base, sizeof(base), 0) <= 0) {
        VELSHW_LOG_ERR("Failed to get VXO base number");
        return -1;
    }
    if (VLIBCFileGetKeyValue(VLIBC_PATH_VERSION, "nano", nano, sizeof(nano), 0) <= 0) {
        VELSHW_LOG_ERR("Failed to get VXO nano number");
        return -1;
    }
    // A value that is not a number is stored as 0 but fails the call: build 0 would sit
    // before every time line and take the verdict of the oldest builds.
    int failed = 0;
    if (velshw::DiskCompatNumberParse(base, pBuild) != 0) {
        VELSHW_LOG_ERR("Fail to get build number from %s", VLIBC_PATH_VERSION);
        *pBuild = 0;
        failed = 1;
    }
    if (velshw::DiskCompatNumberParse(nano, pNano) != 0) {
        VELSHW_LOG_ERR("Fail to get nano from %s", VLIBC_PATH_VERSION);
        *pNano = 0;
        failed = 1;
    }
    return failed ? -1 : 0;
}
