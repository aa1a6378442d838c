// The attribute word of a volume, kept in an extended attribute of its root.
#include "vlibc_log.h"
#include "volume_internal.h"

#include <vlibc/error.h>
#include <vlibc/volume.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/xattr.h>

namespace {
constexpr const char *kAttrName = "user.vels.vol.attr";
constexpr size_t kValueSize = 1024;
} // namespace

extern "C" int VLIBVolumeAttributeGet(const char *szPath, int *pAttr) {
    if (szPath == nullptr || pAttr == nullptr) {
        VLIBC_LOG_ERR("Bad Parameter.");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    VOLUME_ROOT_INFO root{};
    if (VLIBVolumePathRootGet(szPath, &root) != 0)
        return -1;
    *pAttr = VOLUME_ATTR_DEFAULT;
    if (root.kind != VOLUME_KIND_INTERNAL && root.kind != VOLUME_KIND_X) {
        VLIBC_LOG(LOG_INFO,
                  "Device location[%d] of path[%s] is not internal, so it wouldn't check volume "
                  "attribute on it",
                  root.kind, root.szRoot);
        return 0;
    }
    // One byte more than the value may take, so the text is always terminated.
    std::array<char, kValueSize + 1> value{};
    ssize_t n = getxattr(root.szRoot, kAttrName, value.data(), kValueSize);
    if (n < 0) {
        if (errno != ENODATA)
            VLIBC_LOG(LOG_INFO, "Failed to get xattr[%s] on path[%s], errno:[%d]", kAttrName,
                      root.szRoot, errno);
        return 0;
    }
    if (n == 0)
        return 0;
    return vlibc::volume::ParseAttributeValue(value.data(), static_cast<size_t>(n), pAttr);
}

int vlibc::volume::ParseAttributeValue(char *value, size_t n, int *pAttr) {
    // The value is stored with its terminator; one written without it keeps its last digit.
    if (n > 0 && value[n - 1] == '\0')
        --n;
    value[n] = '\0';
    errno = 0;
    char *end = nullptr;
    long v = strtol(value, &end, 10);
    if (end == value || v < INT_MIN || v > INT_MAX) {
        VLIBC_LOG_ERR("Failed to read formatted data from string, errno:[%d], szValue:[%s]", errno,
                      value);
        return -1;
    }
    *pAttr = static_cast<int>(v);
    return 0;
}
