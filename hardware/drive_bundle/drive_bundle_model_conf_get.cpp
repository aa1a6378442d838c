// VELSDriveBundleModelConfGet: the bundle configuration of a disk's model.
#include <velshw/drive_bundle.h>
#include <vlibc/error.h>

#include "velshw_drive_bundle_internal.h"
#include "velshw_json.h"
#include "velshw_log.h"

extern "C" int VELSDriveBundleModelConfGet(const char *szDevPath,
                                           DRIVE_BUNDLE_MODEL_CONF **ppConf) {
    if (szDevPath == nullptr || ppConf == nullptr || *ppConf != nullptr) {
        VELSHW_LOG_ERR("Invalid input arguments");
        return -1;
    }
    VLIBCErrSet(0, __FILE__, __LINE__);
    velshw::JsonPtr model(VELSDriveAttributeDbModelGet(szDevPath));
    if (!model) {
        if (VLIBCErrGet() == ERR_KEY_NOT_FOUND)
            return DRIVE_BUNDLE_CONF_NOT_LISTED;
        VELSHW_LOG_ERR("Failed to load attribute DB of disk %s", szDevPath);
        return -1;
    }
    return velshw::DriveBundleModelConfFromObject(model.get(), ppConf);
}
