// HAGetBindingProgress, HAGetUnbindingProgress, HASetBindingProgress, HASetUnbindingProgress,
// HAIsPassiveBinding: the binding counters of "/tmp/.ha.status".
#include <velsha/ha.h>

#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/file_write.h>

#include "velsha_internal.h"
#include "velsha_log.h"
#include "velsha_paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kBindingDone = 7;

// The status file lies in /tmp: a value counts only from root's own file, and only when it is a
// whole decimal number.
bool ReadProgress(const char *key, int *out) {
    *out = 0;
    if (!velsha::TrustedFile(HA_PATH_STATUS)) {
        VLIBC_ERR_SET(ERR_OPEN_FAILED);
        return false;
    }
    char value[1024];
    if (VLIBCFileGetKeyValue(HA_PATH_STATUS, key, value, sizeof(value), 0) <= 0)
        return false;
    errno = 0;
    char *end = nullptr;
    const long v = strtol(value, &end, 10);
    if (end == value || *end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX) {
        VLIBC_ERR_SET(ERR_BAD_FORMAT);
        return false;
    }
    *out = int(v);
    return true;
}

bool WriteProgress(const char *key, int progress) {
    char value[1024];
    snprintf(value, sizeof(value), "%d", progress);
    return VLIBCFileSetKeyValue(HA_PATH_STATUS, key, value, VLIBC_FILE_FORMAT_QUOTED) == 1;
}

} // namespace

extern "C" int HAGetBindingProgress(int *progress) {
    if (progress == nullptr) {
        HA_LOG_EINVAL();
        return -1;
    }
    if (!ReadProgress("BINDING", progress)) {
        HA_LOG_ERROR("Failed to get binding progress " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
        return -1;
    }
    return 0;
}

extern "C" int HAGetUnbindingProgress(int *progress) {
    if (progress == nullptr) {
        HA_LOG_EINVAL();
        return -1;
    }
    if (!ReadProgress("UNBINDING", progress)) {
        HA_LOG_ERROR("Failed to get unbinding progress " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
        return -1;
    }
    return 0;
}

extern "C" int HASetBindingProgress(int progress) {
    if (!WriteProgress("BINDING", progress)) {
        HA_LOG_ERROR("Failed to set binding progress " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
        return -1;
    }
    return 0;
}

extern "C" int HASetUnbindingProgress(int progress) {
    if (!WriteProgress("UNBINDING", progress)) {
        HA_LOG_ERROR("Failed to set unbinding progress " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
        return -1;
    }
    return 0;
}

extern "C" int HAIsPassiveBinding(void) {
    if (velsha::TrustedFile(HA_PATH_PASSIVE_BINDING))
        return 1;
    if (VLIBCFileExist(HA_PATH_STATUS) != 1)
        return 0;
    int progress;
    if (HAGetBindingProgress(&progress) != 0)
        return 0;
    return progress == kBindingDone ? 0 : 1;
}
