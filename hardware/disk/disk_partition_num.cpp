// VELSDiskPartitionNumGet and VELSDiskPartitionNumRemove: the partition number of a device name
// and the name without it.
#include <velshw/disk.h>
#include <vlibc/error.h>

#include <cctype>
#include <climits>
#include <cstring>

#include "velshw_log.h"

namespace {

// Names whose partition number follows a "p" ("mmcblk0p1", "nvc1p2", "sysd1p3").
bool HasPForm(const char *szName) {
    return strstr(szName, "mmcblk") != nullptr || strstr(szName, "nvc") != nullptr ||
           strstr(szName, "sysd") != nullptr;
}

} // namespace

extern "C" int VELSDiskPartitionNumGet(const char *szName, char *szBase, int cbBase) {
    if (szName == nullptr || szBase == nullptr || cbBase <= 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    szBase[0] = '\0';
    size_t len = strlen(szName);
    if (len == 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    // The base runs to the first "p" (p forms) or the first digit 1-9 (sd forms).
    size_t split = HasPForm(szName) ? strcspn(szName, "p") : strcspn(szName, "123456789");
    if (split == 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    // A base cut to fit the buffer would name another disk ("sdaa1" as "sda").
    if (split > static_cast<size_t>(cbBase) - 1)
        return VLIBC_ERR_FAIL(ERR_BUFFER_TOO_SMALL);
    memcpy(szBase, szName, split);
    szBase[split] = '\0';
    if (split == len)
        return 0;
    const char *digits = szName + split + (HasPForm(szName) ? 1 : 0);
    if (!isdigit(static_cast<unsigned char>(*digits)))
        return 0;
    long n = 0;
    for (; isdigit(static_cast<unsigned char>(*digits)); digits++) {
        n = n * 10 + (*digits - '0');
        if (n > INT_MAX)
            return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    return static_cast<int>(n);
}

extern "C" int VELSDiskPartitionNumRemove(const char *szPartPath, char *szDiskPath,
                                          int cbDiskPath) {
    if (szPartPath == nullptr || szDiskPath == nullptr || cbDiskPath <= 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    size_t len = strlen(szPartPath);
    if (len >= static_cast<size_t>(cbDiskPath)) {
        VELSHW_LOG_ERR("buffer size of szDiskPath should be longer than string length of "
                       "szPartPath");
        return VLIBC_ERR_FAIL(ERR_BUFFER_TOO_SMALL);
    }
    memcpy(szDiskPath, szPartPath, len + 1);
    if (HasPForm(szDiskPath)) {
        char *p = strrchr(szDiskPath, 'p');
        if (p != nullptr && p[1] != '\0' && isdigit(static_cast<unsigned char>(p[1])))
            *p = '\0';
    } else {
        szDiskPath[strcspn(szDiskPath, "0123456789")] = '\0';
    }
    return 0;
}
