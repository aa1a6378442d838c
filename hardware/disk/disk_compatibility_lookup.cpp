// The compatibility verdict of a disk model and firmware in one database file.
#include <velshw/disk_compat.h>
#include <velshw/drive_bundle.h>

#include <cstdio>
#include <regex.h>

#include "velshw_disk_compat_internal.h"
#include "velshw_json.h"
#include "velshw_log.h"

namespace velshw {

int DiskCompatModelFind(json_object *info, const char *model, json_object **found) {
    *found = nullptr;
    if (info == nullptr || model == nullptr)
        return 0;
    json_object *value = nullptr;
    if (!json_object_object_get_ex(info, model, &value)) {
        json_object_object_foreach(info, key, member) {
            if (VELSRegexMatch(model, key, REG_EXTENDED | REG_ICASE, 0, 0) == 1) {
                value = member;
                break;
            }
        }
    }
    if (value == nullptr)
        return 0;
    // The entry of this model is broken: no verdict rather than "unverified".
    if (!json_object_is_type(value, json_type_object))
        return -1;
    *found = value;
    return 1;
}

int DiskCompatStatusFromDb(const char *dbPath, const char *model, const char *firmware, int build,
                           int nano) {
    JsonPtr db(JsonLoadFile(dbPath));
    if (!db || !json_object_is_type(db.get(), json_type_object)) {
        VELSHW_LOG_ERR("Failed to load Compatibility database %s", dbPath);
        return DISK_COMPAT_UNKNOWN;
    }
    json_object *info = JsonMember(db.get(), "disk_compatbility_info", json_type_object);
    if (info == nullptr) {
        VELSHW_LOG_ERR("Failed to parse compatibility database %s", dbPath);
        return DISK_COMPAT_UNKNOWN;
    }
    json_object *modelObj = nullptr;
    int found = DiskCompatModelFind(info, model, &modelObj);
    if (found == 0)
        return DISK_COMPAT_UNVERIFIED;
    if (found < 0) {
        VELSHW_LOG_ERR("Failed to parse compatibility database %s", dbPath);
        return DISK_COMPAT_UNKNOWN;
    }
    json_object *node = JsonMember(modelObj, firmware, json_type_object);
    if (node == nullptr)
        node = JsonMember(modelObj, "default", json_type_object);
    if (node == nullptr) {
        VELSHW_LOG_ERR("There's no default firmware for disk model info %s",
                       json_object_to_json_string_ext(modelObj, JSON_C_TO_STRING_PLAIN));
        VELSHW_LOG_ERR("Failed to get default time line for disk model %s firmware %s", model,
                       firmware);
        VELSHW_LOG_ERR("Failed to get compatibility info");
        return DISK_COMPAT_UNKNOWN;
    }
    char version[32];
    snprintf(version, sizeof(version), "%d.%d", build, nano);
    int status = DISK_COMPAT_UNKNOWN;
    if (VELSDiskCompatibilityIntervalGet(node, version, &status) < 0) {
        VELSHW_LOG_ERR("Failed to get compatibility timeline from database");
        return DISK_COMPAT_UNKNOWN;
    }
    return status;
}

} // namespace velshw
