// VELSDiskCompatibilityIntervalGet, VELSDiskCompatibilityStringGet,
// VELSDiskCompatibilityArrayGet: reading one firmware node of the compatibility database.
#include <velshw/disk_compat.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "velshw_disk_compat_internal.h"
#include "velshw_json.h"
#include "velshw_log.h"

namespace velshw {

namespace {

// Digits only, value within int.
bool ParseNumber(const char *&p, int *out) {
    if (*p < '0' || *p > '9')
        return false;
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        if (v > INT_MAX)
            return false;
        ++p;
    }
    *out = static_cast<int>(v);
    return true;
}

const char *NodeText(json_object *o) {
    return json_object_to_json_string_ext(o, JSON_C_TO_STRING_PLAIN);
}

} // namespace

int DiskCompatNumberParse(const char *text, int *value) {
    int build = 0, nano = 0;
    if (text == nullptr || strchr(text, '.') != nullptr ||
        DiskCompatVersionParse(text, &build, &nano) != 0)
        return -1;
    *value = build;
    return 0;
}

// Versions are compared as (build, nano) integer pairs: as one decimal number "42218.10"
// would sort below "42218.9".
int DiskCompatVersionParse(const char *text, int *build, int *nano) {
    if (text == nullptr)
        return -1;
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    int b = 0, n = 0;
    if (!ParseNumber(p, &b))
        return -1;
    if (*p == '.') {
        ++p;
        if (!ParseNumber(p, &n))
            return -1;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p != '\0')
        return -1;
    *build = b;
    *nano = n;
    return 0;
}

} // namespace velshw

namespace {

bool VersionBelow(int b1, int n1, int b2, int n2) {
    return b1 < b2 || (b1 == b2 && n1 < n2);
}

} // namespace

extern "C" int VELSDiskCompatibilityIntervalGet(json_object *pFirmNode, const char *szVersion,
                                                int *pStatus) {
    if (pFirmNode == nullptr || szVersion == nullptr || pStatus == nullptr) {
        VELSHW_LOG_ERR("Invalid Input");
        return -1;
    }
    json_object *versions = nullptr, *intervals = nullptr;
    VELSDiskCompatibilityArrayGet(pFirmNode, "vxo_ver", &versions);
    VELSDiskCompatibilityArrayGet(pFirmNode, "compatibility_interval", &intervals);
    if (versions == nullptr && intervals == nullptr)
        return -1;
    size_t nVersions = versions != nullptr ? json_object_array_length(versions) : 0;
    size_t nIntervals = intervals != nullptr ? json_object_array_length(intervals) : 0;
    if (nIntervals != nVersions + 1) {
        VELSHW_LOG_ERR("length does not match: %s", velshw::NodeText(pFirmNode));
        return -1;
    }
    // A version that does not convert has no place on the time line: no verdict, rather than
    // the verdict of the oldest builds.
    int build = 0, nano = 0;
    if (velshw::DiskCompatVersionParse(szVersion, &build, &nano) != 0) {
        VELSHW_LOG_ERR("unexpected input string: %s", szVersion);
        VELSHW_LOG_ERR("Failed to transform timetag: %s from char to float", szVersion);
        return -1;
    }
    size_t index = nVersions;
    for (size_t i = 0; i < nVersions; ++i) {
        json_object *entry = json_object_array_get_idx(versions, i);
        if (entry == nullptr || !json_object_is_type(entry, json_type_string)) {
            VELSHW_LOG_ERR("Failed to get array's index %d from %s", static_cast<int>(i),
                           velshw::NodeText(versions));
            continue;
        }
        const char *text = json_object_get_string(entry);
        int eb = 0, en = 0;
        if (velshw::DiskCompatVersionParse(text, &eb, &en) != 0) {
            VELSHW_LOG_ERR("unexpected input string: %s", text);
            VELSHW_LOG_ERR("Failed to transform timetag: %s from char to float", text);
            continue;
        }
        if (VersionBelow(build, nano, eb, en)) {
            index = i;
            break;
        }
    }
    *pStatus = DISK_COMPAT_UNKNOWN;
    json_object *interval = json_object_array_get_idx(intervals, index);
    if (interval == nullptr || !json_object_is_type(interval, json_type_object)) {
        VELSHW_LOG_ERR("Failed to get array's index %d from %s", static_cast<int>(index),
                       velshw::NodeText(intervals));
        return 0;
    }
    json_object *compat = velshw::JsonMember(interval, "compatibility", json_type_string);
    if (compat == nullptr) {
        VELSHW_LOG_ERR("Failed to get compatibility From Node %s", velshw::NodeText(interval));
        return 0;
    }
    const char *text = json_object_get_string(compat);
    if (strcmp(text, "support") == 0)
        *pStatus = DISK_COMPAT_SUPPORT;
    else if (strcmp(text, "not_support") == 0)
        *pStatus = DISK_COMPAT_NOT_SUPPORT;
    else
        *pStatus = DISK_COMPAT_UNVERIFIED;
    return 0;
}

extern "C" int VELSDiskCompatibilityStringGet(json_object *pObj, const char *szKey, char *szOut,
                                              int cbOut) {
    if (pObj == nullptr || szKey == nullptr || szOut == nullptr || cbOut <= 0)
        return -1;
    json_object *member = velshw::JsonMember(pObj, szKey, json_type_string);
    if (member == nullptr)
        return -1;
    // A cut name would name another file: refused rather than cut.
    int n = snprintf(szOut, static_cast<size_t>(cbOut), "%s", json_object_get_string(member));
    if (n < 0 || n >= cbOut) {
        szOut[0] = '\0';
        return -1;
    }
    return 0;
}

extern "C" void VELSDiskCompatibilityArrayGet(json_object *pObj, const char *szKey,
                                              json_object **ppArray) {
    if (ppArray == nullptr)
        return;
    *ppArray = velshw::JsonMember(pObj, szKey, json_type_array);
}
