// The serials the kernel and the container variant publish, each one short line in a file.
#include <vlibc/error.h>
#include <vlibc/proc_query.h>
#include <vlibc/serial.h>

#include "vlibc_log.h"
#include "vlibc_paths.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <vlibc/owners.hpp>

namespace {

constexpr size_t kSerialFile = 36; // at most 35 bytes are read

// How a reader reports the failure to open or read its file: the container variant's reader
// records an error code, the kernel readers only fail.
struct Codes {
    int open;
    int read;
};

int ReadSerialFile(const char *path, char *buffer, int size, Codes codes) {
    vlibc::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        if (codes.open)
            VLIBC_ERR_SET(codes.open);
        return -1;
    }
    char serial[kSerialFile] = {};
    if (VLIBCProcRead(fd.get(), serial, kSerialFile - 1) < 0) {
        if (codes.read)
            VLIBC_ERR_SET(codes.read);
        return -1;
    }
    size_t len = strlen(serial);
    if (len > 0 && serial[len - 1] == '\n')
        serial[--len] = '\0';
    // A serial cut to fit would name another unit: refuse it.
    if (len >= static_cast<size_t>(size)) {
        memset(buffer, 0, static_cast<size_t>(size));
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    snprintf(buffer, static_cast<size_t>(size), "%s", serial);
    return 0;
}

} // namespace

extern "C" int VLIBKxInfoGetSerialNumber(char *buffer, int size, int source) {
    if (buffer == nullptr || size <= 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    const char *path = source == SERIAL_SOURCE_FACTORY  ? VLIBC_PATH_SERIAL
                       : source == SERIAL_SOURCE_CUSTOM ? VLIBC_PATH_CUSTOM_SERIAL
                                                        : nullptr;
    if (path == nullptr)
        return -1;
    return ReadSerialFile(path, buffer, size, Codes{0, 0});
}

extern "C" int VLIBKxInfoGetSerial(char *buffer, int size) {
    return VLIBKxInfoGetSerialNumber(buffer, size, SERIAL_SOURCE_FACTORY);
}

extern "C" int VLIBKxInfoGetCustomSerial(char *buffer, int size) {
    return VLIBKxInfoGetSerialNumber(buffer, size, SERIAL_SOURCE_CUSTOM);
}

extern "C" int VLIBDvxoGetSerialNumber(char *buffer, int size) {
    if (buffer == nullptr) {
        VLIBC_LOG_ERR("Invaild Argument (%s)=[%d]\n", "((void *)0) != szSerial", 0);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (size <= 0) {
        VLIBC_LOG_ERR("Invaild Argument (%s)=[%d]\n", "0 < cbSize", 0);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    return ReadSerialFile(VLIBC_PATH_DVXO_SERIAL, buffer, size,
                          Codes{ERR_OPEN_FAILED, ERR_READ_FAILED});
}
