// VELSDriveBundleModelConfGet, VELSDriveBundleSmartAttrGet: a bundle drive model's threshold and
// the SMART attributes that measure its wear.
#include <velshw/drive_bundle.h>
#include <vlibc/error.h>
#include <vlibc/owners.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "velshw_drive_bundle_internal.h"
#include "velshw_json.h"
#include "velshw_log.h"
#include "velshw_paths.h"

namespace {

// json-c converts between types silently (a string "12" reads as 12): members of another type
// count as missing.
bool IntMember(json_object *obj, const char *key, int *out) {
    json_object *m = velshw::JsonMember(obj, key, json_type_int);
    if (m == nullptr)
        return false;
    errno = 0;
    int64_t v = json_object_get_int64(m);
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    *out = static_cast<int>(v);
    return true;
}

bool MaskMember(json_object *obj, unsigned long long *out) {
    json_object *m = velshw::JsonMember(obj, "mask", json_type_string);
    if (m == nullptr)
        return false;
    const char *text = json_object_get_string(m);
    const char *digits = text;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits += 2;
    if (*digits == '\0' || strspn(digits, "0123456789abcdefABCDEF") != strlen(digits))
        return false;
    errno = 0;
    unsigned long long v = strtoull(text, nullptr, 16);
    if (errno == ERANGE)
        return false;
    *out = v;
    return true;
}

} // namespace

extern "C" int VELSDriveBundleSmartAttrGet(json_object *pAttrs, const char *szKey, int kind,
                                           DRIVE_BUNDLE_SMART_ATTR **ppAttr) {
    if (ppAttr == nullptr)
        return -1;
    *ppAttr = nullptr;
    json_object *attr = velshw::JsonMember(pAttrs, szKey != nullptr ? szKey : "", json_type_object);
    if (attr == nullptr) {
        VELSHW_LOG_ERR("Failed to get %s from db", szKey != nullptr ? szKey : "(null)");
        return -1;
    }
    vlibc::FreePtr<DRIVE_BUNDLE_SMART_ATTR> entry(
        static_cast<DRIVE_BUNDLE_SMART_ATTR *>(calloc(1, sizeof(DRIVE_BUNDLE_SMART_ATTR))));
    if (!entry) {
        VELSHW_LOG_ERR("Failed to calloc %zu", sizeof(DRIVE_BUNDLE_SMART_ATTR));
        return -1;
    }
    const char *missing = nullptr;
    if (!IntMember(attr, "id", &entry->id))
        missing = "id";
    else if (!MaskMember(attr, &entry->mask))
        missing = "mask";
    else if (!IntMember(attr, "shift", &entry->shift))
        missing = "shift";
    if (missing != nullptr) {
        VELSHW_LOG_ERR("Failed to get %s", missing);
        return -1;
    }
    entry->kind = kind;
    *ppAttr = entry.release();
    return 0;
}

namespace velshw {

int DriveBundleModelConfFromObject(json_object *model, DRIVE_BUNDLE_MODEL_CONF **ppConf) {
    json_object *flag = JsonMember(model, "is_bundle", json_type_int);
    if (flag == nullptr || json_object_get_int64(flag) == 0)
        return DRIVE_BUNDLE_CONF_NOT_BUNDLE;
    auto *conf = static_cast<DRIVE_BUNDLE_MODEL_CONF *>(calloc(1, sizeof(DRIVE_BUNDLE_MODEL_CONF)));
    if (conf == nullptr) {
        VELSHW_LOG_ERR("calloc failed to alloc %zu", sizeof(DRIVE_BUNDLE_MODEL_CONF));
        return -1;
    }
    auto fail = [&]() {
        VELSDriveBundleModelConfFree(&conf);
        return -1;
    };
    if (!IntMember(model, "bundle_reserve_1", &conf->reserve)) {
        VELSHW_LOG_ERR("Failed to get %s in %s", "bundle_reserve_1", VELSHW_NAME_DRIVE_ATTR_DB);
        return fail();
    }
    // Optional; present but not a number is a broken entry.
    if (json_object_object_get_ex(model, "bad_block_cnt_thr", nullptr) &&
        !IntMember(model, "bad_block_cnt_thr", &conf->badBlockThreshold)) {
        VELSHW_LOG_ERR("Failed to get %s in %s", "bad_block_cnt_thr", VELSHW_NAME_DRIVE_ATTR_DB);
        return fail();
    }
    json_object *attrs = JsonMember(model, "bundle_smart_attrs", json_type_object);
    if (attrs == nullptr) {
        VELSHW_LOG_ERR("Failed to get %s in %s", "bundle_smart_attrs", VELSHW_NAME_DRIVE_ATTR_DB);
        return fail();
    }
    static const struct {
        const char *key;
        int kind;
    } kAttrs[] = {
        {"avg_erase_count", DRIVE_BUNDLE_ATTR_AVG_ERASE_COUNT},
        {"power_on_hour", DRIVE_BUNDLE_ATTR_POWER_ON_HOUR},
        {"later_bad_block_count", DRIVE_BUNDLE_ATTR_LATER_BAD_BLOCK_COUNT},
    };
    for (const auto &a : kAttrs) {
        DRIVE_BUNDLE_SMART_ATTR *entry = nullptr;
        if (VELSDriveBundleSmartAttrGet(attrs, a.key, a.kind, &entry) != 0)
            return fail();
        entry->next = conf->pAttrs;
        conf->pAttrs = entry;
    }
    *ppConf = conf;
    return DRIVE_BUNDLE_CONF_FOUND;
}

} // namespace velshw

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
