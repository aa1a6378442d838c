// HAConfGet, HAConfFileGetValue: single keys of the configuration, read through the cache.
#include <velsha/ha.h>
#include <velsha/ha_conf.h>

#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/file_write.h>
#include <vlibc/hash.h>
#include <vlibc/list.h>
#include <vlibc/owners.hpp>
#include <vlibc/trusted_file.h>

#include "velsha_internal.h"
#define HA_SOURCE "conf.cc"
#include "velsha_log.h"
#include "velsha_paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace velsha {

bool ConfCacheRemove() {
    return unlink(HA_PATH_CONF_CACHE) == 0;
}

// Writes one key into the cache, which is only ever root's trusted file. A missing one is made
// here, writable by root alone; the writer keeps that mode when it replaces the file.
bool ConfCacheSet(const char *key, const char *value) {
    if (!ConfValueWritable(value))
        return false;
    if (!vlibc::TrustedFileOpen(HA_PATH_CONF_CACHE, O_RDWR | O_CREAT, 0644))
        return false;
    return VLIBCFileSetKeyValue(HA_PATH_CONF_CACHE, key, value, VLIBC_FILE_FORMAT_QUOTED) == 1;
}

} // namespace velsha

extern "C" bool HAConfFileGetValue(const char *key, char *buffer, const char *file) {
    if (key == nullptr || buffer == nullptr || file == nullptr) {
        HA_LOG_EINVAL();
        return false;
    }
    vlibc::SzListPtr keys(VLIBCSzListAlloc(HA_CONF_VALUE_SIZE));
    vlibc::SzHashPtr hash(VLIBCHashAlloc(HA_CONF_VALUE_SIZE));
    if (!keys || !hash) {
        HA_LOG_ERRNO_TEXT(ENOMEM);
        VLIBC_ERR_SET(ERR_OUT_OF_MEMORY);
        return false;
    }
    const int pushed = VLIBCSzListPush(vlibc::InOut(keys), key);
    if (pushed < 0) {
        HA_LOG_ERROR("Failed to push key into list");
        return false;
    }
    const int found = VLIBCFileGetKeys(file, keys.get(), vlibc::InOut(hash), "=");
    if (found != 1)
        return false;
    const char *value = VLIBCSzHashGetValue(hash.get(), key);
    if (value == nullptr) {
        HA_LOG_ERROR("Failed to get value from hash");
        return false;
    }
    if (HASnprintf(buffer, HA_CONF_VALUE_SIZE, "%s", value) < 0) {
        HA_LOG_ERRNO_TEXT(ENOBUFS);
        return false;
    }
    return true;
}

extern "C" int HAConfGet(int type, int index, char *buffer, int size) {
    velsha::PriorityBracket bracket;
    if (buffer == nullptr || size < 1) {
        HA_LOG_EINVAL();
        return -1;
    }
    int realType;
    char key[HA_CONF_KEY_SIZE];
    if (!velsha::ConfKeyResolve(type, index, &realType, key))
        return -1;
    const bool cached = velsha::ConfTypeCached(realType);
    char value[HA_CONF_VALUE_SIZE];
    // The cache lies in /tmp: only root's own file is believed.
    if (!cached || !velsha::TrustedFile(HA_PATH_CONF_CACHE) ||
        !HAConfFileGetValue(key, value, HA_PATH_CONF_CACHE)) {
        if (!HAConfFileGetValue(key, value, HA_PATH_CONF))
            return -1;
        if (cached && !velsha::ConfCacheSet(key, value))
            HA_LOG_ERROR("Failed to set key");
    }
    snprintf(buffer, size_t(size), "%s", value);
    return 0;
}
