// VELSDevPartitionParse and VELSDevNameGet: the device name and partition number of any
// spelling of a device.
#include <velshw/disk_dev.h>
#include <vlibc/error.h>

#include <cctype>
#include <climits>
#include <cstring>

#include "velshw_log.h"

namespace {

bool IsSdForm(const char *name) {
    return strncmp(name, "sd", 2) == 0 || strncmp(name, "isd", 3) == 0;
}

// The number of digits[0..n), or -1 when it does not fit an int.
long DigitsValue(const char *digits, size_t n) {
    long v = 0;
    for (size_t i = 0; i < n; i++) {
        v = v * 10 + (digits[i] - '0');
        if (v > INT_MAX)
            return -1;
    }
    return v;
}

} // namespace

extern "C" int VELSDevPartitionParse(const char *szDevPartName, char *szDevName, int cbDevName) {
    if (szDevPartName == nullptr) {
        VELSHW_LOG_ERR("Invaild Argument (%s)=[%d]\n", "((void *)0) != szDevPartName", 0);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (szDevName == nullptr) {
        VELSHW_LOG_ERR("Invaild Argument (%s)=[%d]\n", "((void *)0) != szDevName", 0);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (cbDevName <= 0) {
        VELSHW_LOG_ERR("Invaild Argument (%s)=[%d]\n", "0 < cbDevName", 0);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    const char *name = strncmp(szDevPartName, "/dev/", 5) == 0 ? szDevPartName + 5 : szDevPartName;
    memset(szDevName, 0, static_cast<size_t>(cbDevName));
    size_t len = strlen(name);
    size_t baseLen = len;
    long number = 0;
    if (IsSdForm(name)) {
        // The number starts at the first digit 1-9 and is the run of digits there.
        baseLen = strcspn(name, "123456789");
        size_t digits = strspn(name + baseLen, "0123456789");
        number = DigitsValue(name + baseLen, digits);
    } else {
        // The number follows the last "p" that ends the name with digits after a digit
        // ("nvme0n1p2", "mmcblk0p1"; "loop0" and "md0" have none).
        const char *p = strrchr(name, 'p');
        if (p != nullptr && p > name && isdigit(static_cast<unsigned char>(p[-1])) &&
            p[1] != '\0' && strspn(p + 1, "0123456789") == strlen(p + 1)) {
            baseLen = static_cast<size_t>(p - name);
            number = DigitsValue(p + 1, strlen(p + 1));
        }
    }
    if (baseLen == 0 || number < 0) {
        VELSHW_LOG_ERR("Failed to scanf partition number from %s", szDevPartName);
        return VLIBC_ERR_FAIL(ERR_BAD_FORMAT);
    }
    // A name cut to fit would be another device.
    if (baseLen > static_cast<size_t>(cbDevName) - 1) {
        VELSHW_LOG_ERR("Failed to scanf partition number from %s", szDevPartName);
        return VLIBC_ERR_FAIL(ERR_BUFFER_TOO_SMALL);
    }
    memcpy(szDevName, name, baseLen);
    szDevName[baseLen] = '\0';
    return static_cast<int>(number);
}

extern "C" int VELSDevNameGet(const char *szPath, char *szDevName, int cbDevName) {
    if (szPath == nullptr || szDevName == nullptr || cbDevName <= 0) {
        VELSHW_LOG_ERR("Incorrect parameter");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (static_cast<size_t>(cbDevName) <= strlen(szPath)) {
        VELSHW_LOG_ERR("cbDevName should be longer than string length of szPath");
        return VLIBC_ERR_FAIL(ERR_BUFFER_TOO_SMALL);
    }
    const char *name = strncmp(szPath, "/dev/", 5) == 0 ? szPath + 5 : szPath;
    if (VELSDevPartitionParse(name, szDevName, cbDevName) < 0) {
        VELSHW_LOG_ERR("Failed to remove the partion number of %s", szPath);
        return -1;
    }
    return 0;
}
