// VELSDiskCompatibilityGet, VELSDiskCompatibilityGetByVersion: whether a disk stays supported
// under a build of the system.
#include <velshw/disk.h>
#include <velshw/disk_compat.h>
#include <velshw/smart.h>
#include <vlibc/conf.h>
#include <vlibc/file.h>
#include <vlibc/str.h>

#include "velshw_disk_compat_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

extern "C" int VELSDiskCompatibilityGetByVersion(const char *szDevPath, int build, int nano,
                                                 int skipFlagCheck) {
    if (szDevPath == nullptr) {
        VELSHW_LOG_ERR("Invalid argument");
        return DISK_COMPAT_UNKNOWN;
    }
    int isVels = VELSDiskIsVels(szDevPath);
    if (skipFlagCheck == 0 && !VLIBCConfSupportDiskCompatibility())
        return DISK_COMPAT_NOT_CHECKED;
    char model[64] = "";
    if (VELSDiskModelGet(szDevPath, model, sizeof(model)) != 0) {
        VELSHW_LOG_ERR("Failed to get Disk Model name %s", szDevPath);
        return DISK_COMPAT_UNKNOWN;
    }
    if (VLIBCStrTrim(model, nullptr, nullptr) < 0) {
        VELSHW_LOG_ERR("Failed to trim space %s", model);
        return DISK_COMPAT_UNKNOWN;
    }
    char firmware[64] = "", serial[64] = "";
    if (VELSDiskFirmSerialRead(szDevPath, firmware, sizeof(firmware), serial, sizeof(serial)) !=
        0) {
        VELSHW_LOG_ERR("Failed to get firmware and SN of %s", szDevPath);
        return DISK_COMPAT_UNKNOWN;
    }
    char db[4095] = "";
    if (VELSDiskCompatibilityDbPathGet(szDevPath, db, sizeof(db)) != 0) {
        VELSHW_LOG_ERR("Failed to get database path on %s", szDevPath);
        return DISK_COMPAT_UNKNOWN;
    }
    if (!VLIBCFileExist(db)) {
        VELSHW_LOG_ERR("Compatibility database %s is not exist", db);
        return DISK_COMPAT_UNKNOWN;
    }
    int status = velshw::DiskCompatStatusFromDb(db, model, firmware, build, nano);
    if (status == DISK_COMPAT_NOT_SUPPORT && isVels == 1)
        status = DISK_COMPAT_NOT_SUPPORT_VELS;
    return status;
}

extern "C" int VELSDiskCompatibilityGet(const char *szDevPath, int skipFlagCheck) {
    int build = 0, nano = 0;
    if (VELSDiskCompatibilityVersionGet(&build, &nano) != 0) {
        VELSHW_LOG_ERR("Fail to get vxo version from %s", VLIBC_PATH_VERSION);
        return DISK_COMPAT_UNKNOWN;
    }
    return VELSDiskCompatibilityGetByVersion(szDevPath, build, nano, skipFlagCheck);
}
