// VELSDriveAttributeDbModelGet: the drive attribute database's entry for a disk's model.
#include <velshw/disk.h>
#include <velshw/disk_cache.h>
#include <velshw/drive_bundle.h>
#include <vlibc/error.h>
#include <vlibc/str.h>

#include "velshw_drive_bundle_internal.h"
#include "velshw_json.h"
#include "velshw_log.h"

extern "C" json_object *VELSDriveAttributeDbModelGet(const char *szDevPath) {
    if (szDevPath == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    char model[64] = "";
    int r = VELSDiskAttrStrFromCacheGet(szDevPath, DISK_CACHE_MODEL, model, sizeof(model));
    if (r < 0) {
        VELSHW_LOG_ERR("Failed to get model name for %s from cache", szDevPath);
        return nullptr;
    }
    if (r == 1 && VELSDiskModelGet(szDevPath, model, sizeof(model)) != 0) {
        VELSHW_LOG_ERR("Failed to get model name for %s", szDevPath);
        return nullptr;
    }
    if (VLIBCStrTrim(model, nullptr, nullptr) < 0) {
        VELSHW_LOG_ERR("Trim space error %s", model);
        return nullptr;
    }
    velshw::JsonPtr db(velshw::DriveAttributeDbLoad());
    if (!db)
        return nullptr;
    return velshw::DriveAttributeDbModelLookup(db.get(), model);
}
