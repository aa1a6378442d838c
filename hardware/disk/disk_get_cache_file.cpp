// The attribute cache readers: the file of one attribute of one disk, as an integer, a 64-bit
// integer or text.
#include <velshw/disk_cache.h>
#include <vlibc/error.h>
#include <vlibc/owners.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "velshw_disk_internal.h"
#include "velshw_errors.h"
#include "velshw_paths.h"

namespace {

// The first bytes of the file as a decimal number that fits [lo, hi].
int CacheNumberGet(const char *szDevPath, const char *szAttr, long long lo, long long hi,
                   long long *pValue) {
    vlibc::UniqueFile stream(VELSDiskCacheFileOpen(szDevPath, szAttr));
    if (!stream)
        return -1;
    char text[64];
    size_t n = fread(text, 1, sizeof(text) - 1, stream.get());
    if (ferror(stream.get()))
        return VLIBC_ERR_FAIL(ERR_READ_FAILED);
    text[n] = '\0';
    if (!velshw::CacheNumberParse(text, lo, hi, pValue))
        return VLIBC_ERR_FAIL(ERR_READ_FAILED);
    return 0;
}

} // namespace

namespace velshw {

bool CacheNumberParse(const char *text, long long lo, long long hi, long long *value) {
    char *end = nullptr;
    errno = 0;
    long long v = strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || v < lo || v > hi)
        return false;
    *value = v;
    return true;
}

} // namespace velshw

extern "C" FILE *VELSDiskCacheFileOpen(const char *szDevPath, const char *szAttr) {
    if (szDevPath == nullptr || szAttr == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    char name[32];
    if (!velshw::DevNameFromPath(szDevPath, name, sizeof(name)) || strchr(szAttr, '/') != nullptr) {
        VLIBC_ERR_SET(ERR_VELSHW_NOT_EXIST);
        return nullptr;
    }
    char path[4096];
    snprintf(path, sizeof(path), "%s/%s/%s", VELSHW_DIR_DISK_CACHE, name, szAttr);
    FILE *stream = velshw::TrustedFileOpen(path);
    if (stream == nullptr)
        VLIBC_ERR_SET(errno == ENOENT || errno == ENOTDIR ? ERR_VELSHW_NOT_EXIST : ERR_OPEN_FAILED);
    return stream;
}

extern "C" int VELSDiskCacheIntGet(const char *szDevPath, const char *szAttr, int *pValue) {
    if (szDevPath == nullptr || szAttr == nullptr || pValue == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    long long v;
    if (CacheNumberGet(szDevPath, szAttr, INT32_MIN, INT32_MAX, &v) != 0)
        return -1;
    *pValue = static_cast<int>(v);
    return 0;
}

extern "C" int VELSDiskCacheLongGet(const char *szDevPath, const char *szAttr, long long *pValue) {
    if (szDevPath == nullptr || szAttr == nullptr || pValue == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    return CacheNumberGet(szDevPath, szAttr, INT64_MIN, INT64_MAX, pValue);
}

extern "C" int VELSDiskCacheStrGet(const char *szDevPath, const char *szAttr, char *szValue,
                                   int cbValue) {
    if (szDevPath == nullptr || szAttr == nullptr || szValue == nullptr || cbValue <= 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    vlibc::UniqueFile stream(VELSDiskCacheFileOpen(szDevPath, szAttr));
    if (!stream)
        return -1;
    char text[256];
    size_t n = fread(text, 1, sizeof(text) - 1, stream.get());
    if (ferror(stream.get()))
        return VLIBC_ERR_FAIL(ERR_READ_FAILED);
    text[n] = '\0';
    snprintf(szValue, static_cast<size_t>(cbValue), "%s", text);
    return 0;
}
