// HAConfGetAll, HAConfSetAll: the whole configuration as one record.
#include <velsha/ha_conf.h>

#include <vlibc/file.h>
#include <vlibc/file_write.h>
#include <vlibc/hash.h>
#include <vlibc/owners.hpp>

#include "velsha_internal.h"
#define HA_SOURCE "conf.cc"
#include "velsha_log.h"
#include "velsha_paths.h"

#include <cstdio>
#include <cstring>

namespace {

char *FieldOf(HAConfRecord *record, const velsha::ConfKey &k, int index) {
    return reinterpret_cast<char *>(record) + k.offset + size_t(index) * k.width;
}
const char *FieldOf(const HAConfRecord *record, const velsha::ConfKey &k, int index) {
    return reinterpret_cast<const char *>(record) + k.offset + size_t(index) * k.width;
}

// Reads one key into its field; true when a value was stored.
bool ReadField(HAConfRecord *record, const velsha::ConfKey &k, int index) {
    char key[HA_CONF_KEY_SIZE];
    char value[HA_CONF_VALUE_SIZE];
    if (k.indexed)
        snprintf(key, sizeof(key), "%s%d", k.name, index);
    else
        snprintf(key, sizeof(key), "%s", k.name);
    const int r = VLIBCFileGetKeyValue(HA_PATH_CONF, key, value, sizeof(value), 0);
    if (r < 0) {
        HA_LOG_ERROR("Failed to get key:%s", key);
        return false;
    }
    if (r == 0) {
        if (k.indexed)
            HA_LOG_ERROR("There is no key:%s", key);
        else
            HA_LOG_DEBUG("There is no key:%s", key);
        return false;
    }
    snprintf(FieldOf(record, k, index), k.width, "%s", value);
    return true;
}

} // namespace

extern "C" int HAConfGetAll(HAConfRecord *record) {
    velsha::PriorityBracket bracket;
    if (record == nullptr) {
        HA_LOG_EINVAL();
        return -1;
    }
    // Keys the file lacks read as empty fields, never as what the caller's record held.
    memset(record, 0, sizeof(*record));
    int stored = 0;
    for (int t = 0; t <= HA_CONF_REAL_TYPE_MAX; ++t) {
        const velsha::ConfKey &k = *velsha::ConfKeyOf(t);
        for (int i = 0; i < (k.indexed ? HA_CONF_INDEX_COUNT : 1); ++i)
            stored += ReadField(record, k, i) ? 1 : 0;
    }
    return stored > 0 ? 0 : -1;
}

extern "C" int HAConfSetAll(const HAConfRecord *record) {
    vlibc::SzHashPtr hash(VLIBCHashAlloc(HA_CONF_VALUE_SIZE));
    if (!hash) {
        HA_LOG_ERRNO_TEXT(ENOMEM);
        return -1;
    }
    if (record == nullptr) {
        HA_LOG_EINVAL();
        return -1;
    }
    for (int t = 0; t <= HA_CONF_REAL_TYPE_MAX; ++t) {
        if (t == HA_CONF_COROSYNC_KEY)
            continue;
        const velsha::ConfKey &k = *velsha::ConfKeyOf(t);
        for (int i = 0; i < (k.indexed ? HA_CONF_INDEX_COUNT : 1); ++i) {
            // A field filled to its last byte still ends inside it.
            char value[HA_CONF_VALUE_SIZE];
            snprintf(value, sizeof(value), "%.*s", int(k.width), FieldOf(record, k, i));
            const int r = HAConfHashSet(vlibc::InOut(hash), t, i, value);
            if (r != 0)
                return -1;
        }
    }
    if (VLIBCFileSetKeys(HA_PATH_CONF, hash.get(), nullptr, VLIBC_FILE_FORMAT_QUOTED) < 1) {
        HA_LOG_ERROR("Failed to set keys to ha.conf");
        return -1;
    }
    // Values read before would otherwise be served from the cache for good.
    if (!velsha::ConfCacheRemove() && errno != ENOENT)
        HA_LOG_WARN("Failed to remove " HA_PATH_CONF_CACHE ": %m");
    return 0;
}
