// Lists of names held as JSON arrays in a service's configuration: reading and replacing them.
#include <vlibc/service.h>

#include "service_cfg.h"

namespace vlibc::servicecfg {

namespace {

constexpr InfoKind kKinds[] = {
    {SERVICECFG_INFO_VOLUME, "volume", "required_resource", SERVICECFG_TYPE_DEFAULT},
    {SERVICECFG_INFO_SHARE, "share", "required_resource", SERVICECFG_TYPE_DEFAULT},
    {SERVICECFG_INFO_UPSTART, "upstart", "init_job_map", SERVICECFG_TYPE_DEFAULT},
    {SERVICECFG_INFO_SYSV, "sysv", "init_job_map", SERVICECFG_TYPE_DEFAULT},
    {SERVICECFG_INFO_REQUIRED_SERVICE, "required_velsservice", nullptr, SERVICECFG_TYPE_DEFAULT},
    {SERVICECFG_INFO_CONFLICT_SERVICE, "conflict_velsservice", nullptr, SERVICECFG_TYPE_DEFAULT},
    {SERVICECFG_INFO_FIREWALL_SECTION, "firewall_section_map", nullptr, SERVICECFG_TYPE_DEFAULT},
    {SERVICECFG_INFO_CUSTOM, "custom", nullptr, SERVICECFG_TYPE_RUNTIME},
    {SERVICECFG_INFO_REQUEST_SERVICE, "request_service", nullptr, SERVICECFG_TYPE_DEFAULT},
};

} // namespace

const InfoKind *InfoKindFind(int kind) {
    for (const InfoKind &row : kKinds) {
        if (row.kind == kind)
            return &row;
    }
    return nullptr;
}

} // namespace vlibc::servicecfg

namespace {

using vlibc::servicecfg::InfoKind;
using vlibc::servicecfg::JsonPtr;

int InfoSet(const char *szServ, const InfoKind &row, const VLIBSZLIST *pList) {
    JsonPtr root(VLIBServiceCfgRootObjectGetByType(szServ, row.type));
    if (!root) {
        VLIBC_LOG_ERR("Failed to get json object for set service config info");
        return -1;
    }
    if (!json_object_is_type(root.get(), json_type_object))
        return VLIBC_ERR_FAIL(ERR_BAD_FORMAT);
    json_object *parent = root.get();
    if (row.parent != nullptr) {
        if (!json_object_object_get_ex(root.get(), row.parent, &parent) ||
            !json_object_is_type(parent, json_type_object)) {
            json_object_object_del(root.get(), row.parent);
            parent = json_object_new_object();
            if (parent == nullptr || json_object_object_add(root.get(), row.parent, parent) != 0) {
                json_object_put(parent);
                return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
            }
        }
    }
    json_object_object_del(parent, row.key);
    if (pList != nullptr && pList->count > 0) {
        JsonPtr array(json_object_new_array());
        if (!array)
            return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
        for (int i = 0; i < pList->count; ++i) {
            const char *entry = VLIBCSzListGet(pList, i);
            json_object *value = json_object_new_string(entry != nullptr ? entry : "");
            if (value == nullptr || json_object_array_add(array.get(), value) != 0) {
                json_object_put(value);
                return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
            }
        }
        if (json_object_object_add(parent, row.key, array.get()) != 0)
            return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
        (void)array.release(); // the parent owns it now
    }
    // The default file must stay valid: emptying a required list would leave a file that the
    // next enumeration moves aside, and the service with it.
    if (row.type == SERVICECFG_TYPE_DEFAULT &&
        !vlibc::servicecfg::CheckObject(root.get(), szServ)) {
        VLIBC_LOG_ERR("Refuse to remove required [%s] of service [%s]", row.key, szServ);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    return VLIBServiceCfgRootObjectSetByType(szServ, root.get(), row.type) == 0 ? 0 : -1;
}

} // namespace

extern "C" int VLIBServiceCfgListGetFromArray(json_object *pObj, const char *szKey,
                                              VLIBSZLIST **ppList) {
    if (pObj == nullptr || szKey == nullptr || ppList == nullptr || *ppList == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    json_object *array = nullptr;
    if (!json_object_object_get_ex(pObj, szKey, &array) ||
        !json_object_is_type(array, json_type_array))
        return 0;
    size_t length = json_object_array_length(array);
    for (size_t i = 0; i < length; ++i) {
        json_object *element = json_object_array_get_idx(array, i);
        if (!json_object_is_type(element, json_type_string))
            continue;
        const char *text = json_object_get_string(element);
        if (VLIBCSzListFind(*ppList, text) >= 0)
            continue;
        if (VLIBCSzListPush(ppList, text) < 0)
            return -1;
    }
    return (*ppList)->count;
}

extern "C" int VLIBServiceCfgConfigInfoGet(const char *szServ, int kind, VLIBSZLIST **ppList) {
    const InfoKind *row = vlibc::servicecfg::InfoKindFind(kind);
    if (szServ == nullptr || ppList == nullptr || *ppList == nullptr || row == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    JsonPtr root(VLIBServiceCfgRootObjectGet(szServ));
    if (!root)
        return -1;
    if (!json_object_is_type(root.get(), json_type_object))
        return VLIBC_ERR_FAIL(ERR_BAD_FORMAT);
    json_object *parent = root.get();
    if (row->parent != nullptr) {
        if (!json_object_object_get_ex(root.get(), row->parent, &parent))
            return 0;
        if (!json_object_is_type(parent, json_type_object))
            return VLIBC_ERR_FAIL(ERR_BAD_FORMAT);
    }
    return VLIBServiceCfgListGetFromArray(parent, row->key, ppList) < 0 ? -1 : 0;
}

extern "C" int VLIBServiceCfgConfigInfoSet(const char *szServ, int kind, const VLIBSZLIST *pList) {
    const InfoKind *row = vlibc::servicecfg::InfoKindFind(kind);
    if (szServ == nullptr || row == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    try {
        return InfoSet(szServ, *row, pList);
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
}
