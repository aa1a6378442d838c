// VELSDiskCompatibilityLatestFirmwareGet: the newest firmware the database knows for a model.
#include <velshw/disk_compat.h>

#include <climits>
#include <cstring>

#include "velshw_disk_compat_internal.h"
#include "velshw_json.h"
#include "velshw_log.h"

extern "C" int VELSDiskCompatibilityLatestFirmwareGet(const char *szModel, const char *szDbPath,
                                                      DISK_COMPAT_FIRMWARE *pFirmware) {
    if (szModel == nullptr || szDbPath == nullptr || pFirmware == nullptr) {
        VELSHW_LOG_ERR("Invalid Input");
        return -1;
    }
    velshw::JsonPtr db(velshw::JsonLoadFile(szDbPath));
    if (!db || !json_object_is_type(db.get(), json_type_object)) {
        VELSHW_LOG_ERR("Failed to load Compatibility database %s", szDbPath);
        return -1;
    }
    json_object *info = velshw::JsonMember(db.get(), "disk_compatbility_info", json_type_object);
    if (info == nullptr) {
        VELSHW_LOG_ERR("Failed to parse compatibility info from database");
        return -1;
    }
    json_object *model = nullptr;
    if (velshw::DiskCompatModelFind(info, szModel, &model) != 1) {
        VELSHW_LOG_ERR("Failed to get info of %s", szModel);
        return 0;
    }
    const char *bestKey = nullptr;
    json_object *bestNode = nullptr;
    long long bestBuild = 0;
    json_object_object_foreach(model, key, node) {
        if (strcmp(key, "default") == 0)
            continue;
        json_object *build = velshw::JsonMember(node, "fw_buildnumber", json_type_int);
        long long value = build != nullptr ? json_object_get_int64(build) : 0;
        if (build == nullptr || value < INT_MIN || value > INT_MAX) {
            VELSHW_LOG_ERR("Failed to get fw_buildnumber of %s", key);
            continue;
        }
        if (bestNode == nullptr || value > bestBuild) {
            bestKey = key;
            bestNode = node;
            bestBuild = value;
        }
    }
    if (bestNode == nullptr) {
        VELSHW_LOG_ERR("Failed to get the lastest firmware version of %s", szModel);
        return 0;
    }
    DISK_COMPAT_FIRMWARE out;
    memset(&out, 0, sizeof(out));
    if (VELSDiskCompatibilityStringGet(bestNode, "firm_bin", out.szFirmBin,
                                       sizeof(out.szFirmBin)) != 0) {
        VELSHW_LOG_ERR("Failed to get the fw binary of %s from %s", bestKey, szDbPath);
        return -1;
    }
    // A cut version would name a firmware that does not exist.
    if (strlen(bestKey) >= sizeof(out.szFirmware)) {
        VELSHW_LOG_ERR("Failed to get the lastest firmware version of %s", szModel);
        return -1;
    }
    strcpy(out.szFirmware, bestKey);
    out.fwBuildNumber = static_cast<int>(bestBuild);
    *pFirmware = out;
    return 1;
}
