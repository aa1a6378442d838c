// HAConfReset: the configuration restored from the package's copy, or every value cleared.
#include <velsha/ha_conf.h>

#include <vlibc/file.h>
#include <vlibc/file_write.h>
#include <vlibc/hash.h>
#include <vlibc/list.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>

#include "velsha_internal.h"
#define HA_SOURCE "conf.cc"
#include "velsha_log.h"
#include "velsha_paths.h"

namespace {

int ClearValues() {
    vlibc::SzHashPtr hash(VLIBCHashAlloc(HA_CONF_VALUE_SIZE));
    vlibc::SzListPtr keys(VLIBCSzListAlloc(HA_CONF_VALUE_SIZE));
    if (!hash || !keys) {
        HA_LOG_ERROR("Failed to alloc.");
        return -1;
    }
    const int pairs = VLIBCFileGetPair(HA_PATH_CONF, vlibc::InOut(hash));
    if (pairs < 0) {
        HA_LOG_ERROR("Failed to get pair.");
        return -1;
    }
    const int n = VLIBCSzHashEnumKey(hash.get(), vlibc::InOut(keys));
    if (n < 0) {
        HA_LOG_ERROR("Failed to enum key.");
        return -1;
    }
    for (int i = 0; i < n; ++i) {
        const char *key = VLIBCSzListGet(keys.get(), i);
        const int r = VLIBCSzHashSetValue(vlibc::InOut(hash), key, "");
        if (r < 0)
            HA_LOG_ERROR("Failed to set hash key(%s) for empty string value.", key);
    }
    if (n > 0 &&
        VLIBCFileSetKeys(HA_PATH_CONF, hash.get(), nullptr, VLIBC_FILE_FORMAT_QUOTED) < 1) {
        HA_LOG_ERROR("Failed to set keys to ha.conf");
        return -1;
    }
    return 0;
}

} // namespace

extern "C" int HAConfReset(void) {
    int r;
    if (VLIBCFileExist(HA_PATH_CONF_PACKAGE) == 1) {
        r = VLIBCExecl(HA_PATH_CP, PROC_FORK_STD_NO_CHDIR, "-f", HA_PATH_CONF_PACKAGE, HA_PATH_CONF,
                       nullptr) == 0
                ? 0
                : -1;
        if (r != 0)
            HA_LOG_ERROR("Failed to copy ha.conf.");
    } else {
        r = ClearValues();
    }
    // The cache would otherwise keep serving the values just replaced.
    if (r == 0 && !velsha::ConfCacheRemove() && errno != ENOENT)
        HA_LOG_WARN("Failed to remove " HA_PATH_CONF_CACHE ": %m");
    return r;
}
