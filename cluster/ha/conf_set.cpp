// HAConfSet: one key of the configuration, and its copy in the cache.
#include <velsha/ha_conf.h>

#include <vlibc/file_write.h>

#include "velsha_internal.h"
#define HA_SOURCE "conf.cc"
#include "velsha_log.h"
#include "velsha_paths.h"

extern "C" int HAConfSet(int type, int index, const char *value) {
    if (value == nullptr) {
        HA_LOG_EINVAL();
        return -1;
    }
    int realType;
    char key[HA_CONF_KEY_SIZE];
    if (!velsha::ConfKeyResolve(type, index, &realType, key))
        return -1;
    const char *base = velsha::ConfKeyOf(realType)->name;
    // A quote would end the value early for the shell scripts that read the file.
    if (!velsha::ConfValueWritable(value) ||
        VLIBCFileSetKeyValue(HA_PATH_CONF, key, value, VLIBC_FILE_FORMAT_QUOTED) != 1) {
        HA_LOG_ERROR("Failed to set key: %s", base);
        return -1;
    }
    if (!velsha::ConfTypeCached(realType))
        return 0;
    // A cache that is not root's is never read; it is left alone rather than written through.
    if (!velsha::TrustedFile(HA_PATH_CONF_CACHE) && !velsha::PathMissing(HA_PATH_CONF_CACHE))
        return 0;
    if (!velsha::ConfCacheSet(key, value)) {
        HA_LOG_ERROR("Failed to set key: %s", base);
        return -1;
    }
    return 0;
}
