// The chassis serial that the system leaves in "/tmp".
#include <vlibc/error.h>
#include <vlibc/serial.h>
#include <vlibc/str.h>

#include "vlibc_paths.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <vlibc/unique_fd.hpp>

namespace {

// Anyone may create a file in /tmp: only root's own regular file is the system's.
vlibc::UniqueFile OpenTrusted(const char *path) {
    vlibc::UniqueFd fd(open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0)
        return nullptr;
    vlibc::UniqueFile f(fdopen(fd.get(), "re"));
    if (f)
        fd.release();
    return f;
}

} // namespace

extern "C" int VLIBKxInfoGetChassisSerialNumber(char *buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    vlibc::UniqueFile f = OpenTrusted(VLIBC_PATH_CHASSIS_SERIAL);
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
