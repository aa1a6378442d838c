// VLIBCFileTouch: make sure a file exists.
#include "vlibc_log.h"

#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/file_write.h>
#include <vlibc/owners.hpp>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

extern "C" int VLIBCFileTouch(const char *path) {
    if (path == nullptr) {
        VLIBC_LOG_ERR("Bad parameters");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (VLIBCFileExist(path) == 1)
        return 0;
    // Markers often live in /tmp: create exclusively, so a planted link is never followed and a
    // FIFO never waited on.
    vlibc::UniqueFd fd(
        open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!fd) {
        int saved = errno;
        // Another process may have created it meanwhile.
        if (saved == EEXIST && VLIBCFileExist(path) == 1)
            return 0;
        errno = saved;
        VLIBC_LOG_ERR("file exist: %s, errno=%m", path);
        return -1;
    }
    return 0;
}
