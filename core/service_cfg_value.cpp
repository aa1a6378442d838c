// String values of a service's effective configuration, its run key and the tests built on them.
#include <cstdio>
#include <strings.h>

#include <vlibc/service.h>

#include "service_cfg.h"

namespace vlibc::servicecfg {

namespace {

// The run key's values were read into 6-byte buffers: at most five characters are meaningful.
constexpr size_t kRunkeyBuffer = 6;

bool EqualsIgnoreCase(std::string_view value, std::string_view word) {
    return value.size() == word.size() && strncasecmp(value.data(), word.data(), word.size()) == 0;
}

} // namespace

int StringValueFetch(json_object *root, const char *key, std::string &value) {
    json_object *member = nullptr;
    if (!json_object_object_get_ex(root, key, &member))
        return 0;
    if (!json_object_is_type(member, json_type_string))
        return VLIBC_ERR_FAIL(ERR_BAD_FORMAT);
    value.assign(json_object_get_string(member),
                 static_cast<size_t>(json_object_get_string_len(member)));
    return 1;
}

int RunkeyParse(std::string_view autoStart, std::string_view pause, SERVICE_RUNKEY *out) {
    // A value too long for its buffer is unknown, never the shorter word it would be cut to.
    if (autoStart.size() < kRunkeyBuffer) {
        bool paused = pause.size() < kRunkeyBuffer && EqualsIgnoreCase(pause, "yes");
        if (EqualsIgnoreCase(autoStart, "yes")) {
            *out = paused ? SERVICE_RUNKEY_PAUSE : SERVICE_RUNKEY_AUTO_START;
            return 0;
        }
        if (EqualsIgnoreCase(autoStart, "no")) {
            *out = SERVICE_RUNKEY_NO;
            return 0;
        }
        if (EqualsIgnoreCase(autoStart, "pause")) {
            *out = SERVICE_RUNKEY_PAUSE;
            return 0;
        }
    }
    return VLIBC_ERR_FAIL(ERR_BAD_FORMAT);
}

} // namespace vlibc::servicecfg

namespace {

using vlibc::servicecfg::JsonPtr;

// The string key of the service's effective configuration; -1 when that cannot be had.
int EffectiveString(const char *szServ, const char *szKey, std::string &value) {
    JsonPtr root(VLIBServiceCfgRootObjectGet(szServ));
    if (!root)
        return -1;
    return vlibc::servicecfg::StringValueFetch(root.get(), szKey, value);
}

} // namespace

extern "C" int VLIBServiceCfgStringValueGet(const char *szServ, const char *szKey, char *szValue,
                                            int cbValue) {
    if (szServ == nullptr || szKey == nullptr || szValue == nullptr || cbValue <= 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    try {
        std::string value;
        int found = EffectiveString(szServ, szKey, value);
        if (found == 1)
            snprintf(szValue, static_cast<size_t>(cbValue), "%s", value.c_str());
        return found;
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
}

extern "C" int VLIBServiceCfgRunkeyGet(const char *szServ, SERVICE_RUNKEY *pRunKey) {
    if (szServ == nullptr || pRunKey == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    try {
        JsonPtr root(VLIBServiceCfgRootObjectGet(szServ));
        if (!root)
            return -1;
        std::string autoStart;
        std::string pause;
        int found = vlibc::servicecfg::StringValueFetch(root.get(), "auto_start", autoStart);
        if (found == 0)
            VLIBC_ERR_SET(ERR_KEY_NOT_FOUND);
        if (found != 1)
            return -1;
        if (vlibc::servicecfg::StringValueFetch(root.get(), "pause", pause) < 0)
            return -1;
        return vlibc::servicecfg::RunkeyParse(autoStart, pause, pRunKey);
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
}

extern "C" int VLIBServiceIsEnabled(const char *szService) {
    if (szService == nullptr) {
        VLIBC_SERVICECFG_INVALID_ARG("((void *)0) != szService");
        return 0;
    }
    SERVICE_RUNKEY runKey = SERVICE_RUNKEY_NO;
    if (VLIBServiceCfgRunkeyGet(szService, &runKey) != 0)
        return 0;
    return runKey == SERVICE_RUNKEY_AUTO_START || runKey == SERVICE_RUNKEY_PAUSE ? 1 : 0;
}

extern "C" int VLIBServiceIsPackage(const char *szService) {
    if (szService == nullptr) {
        VLIBC_SERVICECFG_INVALID_ARG("((void *)0) != szService");
        return 0;
    }
    try {
        // Compared whole: a value that only starts with "yes" is not "yes".
        std::string value;
        return EffectiveString(szService, "is_package", value) == 1 && value == "yes" ? 1 : 0;
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL_AS(ERR_OUT_OF_MEMORY, 0);
    }
}
