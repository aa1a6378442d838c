// VELSDiskAttrStrFromCacheGet: one text attribute of the cache by kind; a missing file is "not
// cached" (1), not a failure.
#include <velshw/disk_cache.h>
#include <vlibc/error.h>
#include <vlibc/owners.hpp>

#include <cerrno>
#include <cstring>

#include "velshw_disk_internal.h"
#include "velshw_errors.h"
#include "velshw_log.h"
#include "velshw_paths.h"

extern "C" int VELSDiskAttrStrFromCacheGet(const char *szDevPath, int kind, char *szValue,
                                           int cbValue) {
    if (szDevPath == nullptr || szValue == nullptr || cbValue <= 0) {
        VELSHW_LOG_ERR("Invalid input argument");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    static const char *const kFiles[] = {"model", "serial", "is_bundle_ssd", "type"};
    if (kind < 0 || kind > DISK_CACHE_TYPE) {
        VELSHW_LOG_ERR("Unknown cache file type: %d", kind);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    char name[32];
    if (!velshw::DevNameFromPath(szDevPath, name, sizeof(name))) {
        VELSHW_LOG_ERR("Failed ot parse device name from %s", szDevPath);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    memset(szValue, 0, static_cast<size_t>(cbValue));
    char path[4096];
    snprintf(path, sizeof(path), VELSHW_FMT_DISK_CACHE_STR, name, kFiles[kind]);
    vlibc::UniqueFile stream(velshw::TrustedFileOpen(path));
    if (!stream) {
        if (errno == ENOENT || errno == ENOTDIR)
            return 1;
        VELSHW_LOG_ERR("Failed to open %s: %s", path, strerror(errno));
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    }
    size_t n = fread(szValue, 1, static_cast<size_t>(cbValue) - 1, stream.get());
    if (ferror(stream.get())) {
        VELSHW_LOG_ERR("fread failed on %s", path);
        szValue[0] = '\0';
        return VLIBC_ERR_FAIL(ERR_READ_FAILED);
    }
    szValue[n] = '\0';
    return 0;
}
