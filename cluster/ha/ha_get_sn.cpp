// HAGetSN, HAIsSafeMode: the HA serial number and the safe-mode test.
#include <velsha/ha.h>
#include <velsha/ha_conf.h>

#include <vlibc/error.h>
#include <vlibc/file.h>

#include "velsha_internal.h"
#define HA_SOURCE "ha_get_sn.cc"
#include "velsha_log.h"
#include "velsha_paths.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <vlibc/owners.hpp>

namespace {

// The serial of the kernel file, at most 35 characters without one trailing line end.
bool ReadKernelSerial(const char *path, char (&serial)[36]) {
    memset(serial, 0, sizeof(serial));
    vlibc::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd)
        return false;
    if (read(fd.get(), serial, sizeof(serial)) < 0)
        return false;
    serial[sizeof(serial) - 1] = '\0';
    const size_t n = strlen(serial);
    if (n > 0 && serial[n - 1] == '\n')
        serial[n - 1] = '\0';
    return true;
}

// A serial is never handed out cut: one that does not fit clears the buffer and fails.
int CopySerial(const char *serial, char *buffer, int size) {
    if (strlen(serial) >= size_t(size)) {
        memset(buffer, 0, size_t(size));
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    snprintf(buffer, size_t(size), "%s", serial);
    return 0;
}

} // namespace

extern "C" int HAGetSN(int custom, char *buffer, int size) {
    velsha::PriorityBracket bracket;
    if (buffer == nullptr || size <= 0) {
        HA_LOG_EINVAL();
        return -1;
    }
    char value[HA_CONF_VALUE_SIZE];
    if (HAConfGet(custom ? HA_CONF_HA_SN_CUSTOM : HA_CONF_HA_SN, 0, value, sizeof(value)) == 0)
        return CopySerial(value, buffer, size);
    HA_LOG_ERROR("Failed to get HA serial number from conf.");
    char serial[36];
    if (!ReadKernelSerial(custom ? HA_PATH_KERNEL_CUSTOM_SERIAL : HA_PATH_KERNEL_SERIAL, serial)) {
        HA_LOG_ERROR("Failed to get serial number");
        return -1;
    }
    return CopySerial(serial, buffer, size);
}

extern "C" int HAIsSafeMode(void) {
    velsha::PriorityBracket bracket;
    return HAIsRunning() == 1 && VLIBCFileExist(HA_PATH_SAFE_MODE) == 1 ? 1 : 0;
}
