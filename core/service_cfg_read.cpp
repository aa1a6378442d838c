// Reading one configuration file of a service, and its effective configuration.
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <json-c/json_object_iterator.h>

#include <vlibc/service.h>

#include "service_cfg.h"

namespace vlibc::servicecfg {

void Overlay(json_object *base, json_object *overlay) {
    if (!json_object_is_type(base, json_type_object) ||
        !json_object_is_type(overlay, json_type_object))
        return;
    json_object_iterator it = json_object_iter_begin(overlay);
    json_object_iterator end = json_object_iter_end(overlay);
    for (; !json_object_iter_equal(&it, &end); json_object_iter_next(&it)) {
        const char *key = json_object_iter_peek_name(&it);
        json_object *value = json_object_iter_peek_value(&it);
        json_object_object_del(base, key);
        if (json_object_object_add(base, key, json_object_get(value)) != 0)
            json_object_put(value);
    }
}

} // namespace vlibc::servicecfg

namespace {

using vlibc::servicecfg::JsonPtr;
using vlibc::servicecfg::ReadResult;

// Builds the paths of this family in a 4095-byte buffer.
constexpr size_t kPathBuffer = 4095;

json_object *GetByType(const char *szServ, int type) {
    std::string path;
    if (!vlibc::servicecfg::ConfigPath(type, szServ, path, kPathBuffer)) {
        VLIBC_LOG_ERR("Fail to get config for service [%s]", szServ);
        return nullptr;
    }
    JsonPtr root;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (type == SERVICECFG_TYPE_DEFAULT) {
            VLIBC_LOG_ERR("service config for service [%s] is not exist", szServ);
            return VLIBC_ERR_FAIL_AS(ERR_SERVICECFG_NOT_EXIST, nullptr);
        }
    } else if (vlibc::servicecfg::ReadJsonFile(path.c_str(), root) == ReadResult::IoError) {
        // Unlike a file that does not parse, an unreadable one must not be taken for an empty
        // configuration: a writer would replace it with next to nothing.
        VLIBC_LOG_ERR("Failed to read config [%s] of service [%s] (%s)", path.c_str(), szServ,
                      strerror(errno));
        return VLIBC_ERR_FAIL_AS(ERR_READ_FAILED, nullptr);
    }
    if (!root) {
        root.reset(json_object_new_object());
        if (!root) {
            VLIBC_LOG_ERR("Failed to create json object for service [%s]", szServ);
            return VLIBC_ERR_FAIL_AS(ERR_OUT_OF_MEMORY, nullptr);
        }
    }
    if (type == SERVICECFG_TYPE_DEFAULT) {
        if (!json_object_is_type(root.get(), json_type_object)) {
            VLIBC_LOG_ERR("Incorrect object format on service [%s]", szServ);
            return VLIBC_ERR_FAIL_AS(ERR_BAD_FORMAT, nullptr);
        }
        if (VLIBServiceCfgValidate(path.c_str()) != 0) {
            VLIBC_LOG_ERR("Failed to validate service file [%s]", path.c_str());
            return nullptr;
        }
    } else if (!json_object_is_type(root.get(), json_type_object)) {
        VLIBC_LOG_ERR("Incorrect object format on service [%s] type [%d] config, remove file [%s]",
                      szServ, type, path.c_str());
        unlink(path.c_str());
        return VLIBC_ERR_FAIL_AS(ERR_BAD_FORMAT, nullptr);
    }
    return root.release();
}

} // namespace

extern "C" json_object *VLIBServiceCfgRootObjectGetByType(const char *szServ, int type) {
    if (szServ == nullptr) {
        VLIBC_SERVICECFG_INVALID_ARG("((void *)0) != szServ");
        return nullptr;
    }
    try {
        return GetByType(szServ, type);
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL_AS(ERR_OUT_OF_MEMORY, nullptr);
    }
}

extern "C" json_object *VLIBServiceCfgRootObjectGet(const char *szServ) {
    JsonPtr root(VLIBServiceCfgRootObjectGetByType(szServ, SERVICECFG_TYPE_DEFAULT));
    if (!root)
        return nullptr;
    // The run-time file wins over the override file, which wins over the default file.
    for (int type : {SERVICECFG_TYPE_OVERRIDE, SERVICECFG_TYPE_RUNTIME}) {
        JsonPtr layer(VLIBServiceCfgRootObjectGetByType(szServ, type));
        if (layer)
            vlibc::servicecfg::Overlay(root.get(), layer.get());
    }
    return root.release();
}
