// A lock on an arbitrary file, handed to the caller as a descriptor.
#include <vlibc/error.h>
#include <vlibc/lock.h>

#include "lock_wait.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

extern "C" int VLIBCFileLockTimeByFile(const char *path, int exclusive, int timeout, int *pFd) {
    if (path == nullptr || pFd == nullptr)
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, 0);
    // Lock files often sit in world-writable places: never create or open one through a link.
    *pFd = open(path, O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (*pFd < 0)
        return VLIBC_ERR_FAIL_AS(ERR_OPEN_FAILED, 0);
    int op = (exclusive != 0 ? LOCK_EX : LOCK_SH) | LOCK_NB;
    vlibc::LockWait wait(timeout);
    while (flock(*pFd, op) != 0) {
        if (!wait.Next())
            return VLIBC_ERR_FAIL_AS(ERR_LOCK_FAILED, 0);
    }
    return 1;
}

extern "C" int VLIBCFileUnlockByFile(int fd) {
    if (fd < 0)
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, 0);
    int rc = 1;
    if (flock(fd, LOCK_UN) != 0) {
        VLIBC_ERR_SET(ERR_UNLOCK_FAILED);
        rc = 0;
    }
    // Closed even when the unlock failed, so the descriptor is never leaked.
    if (close(fd) != 0 && rc == 1) {
        VLIBC_ERR_SET(ERR_CLOSE_FAILED);
        rc = 0;
    }
    return rc;
}
