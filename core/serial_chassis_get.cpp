// The chassis serial that the system leaves in "/tmp".
#include <vlibc/error.h>
#include <vlibc/serial.h>
#include <vlibc/str.h>

#include "vlibc_paths.h"

#include <cstdio>
#include <vlibc/trusted_file.h>

extern "C" int VLIBKxInfoGetChassisSerialNumber(char *buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    // Anyone may create a file in /tmp: only root's trusted file is the system's.
    vlibc::UniqueFile f = vlibc::TrustedFileStream(VLIBC_PATH_CHASSIS_SERIAL);
    if (!f)
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    char line[36] = {};
    if (fgets(line, sizeof line, f.get()) == nullptr)
        return VLIBC_ERR_FAIL(ERR_READ_FAILED);
    if (VLIBCStrTrim(line, nullptr, nullptr) < 0)
        return -1;
    snprintf(buffer, static_cast<size_t>(size), "%s", line);
    return 0;
}
