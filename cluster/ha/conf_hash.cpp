// HAConfHashSet, HAConfHashWrite: many keys of the configuration written in one pass.
#include <velsha/ha_conf.h>

#include <vlibc/file_write.h>
#include <vlibc/hash.h>
#include <vlibc/list.h>
#include <vlibc/owners.hpp>

#include "velsha_internal.h"
#define HA_SOURCE "conf.cc"
#include "velsha_log.h"
#include "velsha_paths.h"

#include <cstdio>
#include <cstring>

extern "C" int HAConfHashSet(VLIBSZHASH **pHash, int realType, int index, const char *value) {
    const velsha::ConfKey *k = velsha::ConfKeyOf(realType);
    if (pHash == nullptr || *pHash == nullptr || value == nullptr || k == nullptr) {
        HA_LOG_EINVAL();
        return -1;
    }
    char key[HA_CONF_KEY_SIZE];
    if (k->indexed) {
        if (index < 0) {
            HA_LOG_ERROR("Invalid index: %d", index);
            return -1;
        }
        snprintf(key, sizeof(key), "%s%d", k->name, index);
    } else {
        snprintf(key, sizeof(key), "%s", k->name);
    }
    // The cluster's key is a secret: it never reaches the log.
    const char *shown = realType == HA_CONF_COROSYNC_KEY ? "(hidden)" : value;
    if (!velsha::ConfValueWritable(value) || VLIBCSzHashSetValue(pHash, key, value) < 0) {
        HA_LOG_ERROR("Failed to set hash, key: %s, value: %s", key, shown);
        return -1;
    }
    return 0;
}

extern "C" int HAConfHashWrite(const VLIBSZHASH *hash) {
    if (hash == nullptr) {
        HA_LOG_EINVAL();
        return -1;
    }
    // The writer takes the keys it found out of the hash it is given: it gets a copy, so the
    // caller's hash stays as it was.
    vlibc::SzHashPtr copy(VLIBCHashAlloc(hash->capacity));
    vlibc::SzListPtr keys(VLIBCSzListAlloc(LIST_MIN_SIZE));
    if (!copy || !keys) {
        HA_LOG_ERRNO_TEXT(ENOMEM);
        return -1;
    }
    const int n = VLIBCSzHashEnumKey(hash, vlibc::InOut(keys));
    if (n < 0) {
        HA_LOG_ERRNO_TEXT(ENOMEM);
        return -1;
    }
    for (int i = 0; i < n; ++i) {
        const char *key = VLIBCSzListGet(keys.get(), i);
        const char *value = VLIBCSzHashGetValue(hash, key);
        int r = -1;
        if (value != nullptr && velsha::ConfValueWritable(value))
            r = VLIBCSzHashSetValue(vlibc::InOut(copy), key, value);
        if (r < 0) {
            HA_LOG_ERROR("Failed to set keys to ha.conf");
            return -1;
        }
    }
    if (VLIBCFileSetKeys(HA_PATH_CONF, copy.get(), nullptr, VLIBC_FILE_FORMAT_QUOTED) < 1) {
        HA_LOG_ERROR("Failed to set keys to ha.conf");
        return -1;
    }
    if (!velsha::ConfCacheRemove())
        HA_LOG_WARN("Failed to remove " HA_PATH_CONF_CACHE ": %m");
    return 0;
}
