// VLIBCFileOpenTrusted, VLIBCDirIsTrusted: a file or directory of root's, checked on the
// descriptor that is then used.
#include <vlibc/owners.hpp>
#include <vlibc/trusted_file.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Root's regular file that nobody else may change: a file others may write says nothing
// about what root meant.
bool RootsAlone(const struct stat &st) {
    return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

extern "C" int VLIBCFileOpenTrusted(const char *szPath, int flags, mode_t mode) {
    if (szPath == nullptr || (flags & ~(O_ACCMODE | O_CREAT)) != 0) {
        errno = EINVAL;
        return -1;
    }
    // Non-blocking only for the open: a FIFO planted under the name would block it.
    vlibc::UniqueFd fd(open(szPath, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
    if (!fd)
        return -1;
    struct stat st;
    if (fstat(fd.get(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode) || !RootsAlone(st)) {
        errno = EPERM;
        return -1;
    }
    const int status = fcntl(fd.get(), F_GETFL);
    if (status < 0 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        return -1;
    return fd.release();
}

extern "C" int VLIBCDirIsTrusted(const char *szPath) {
    if (szPath == nullptr)
        return 0;
    vlibc::UniqueFd fd(open(szPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    return fd && fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode) && RootsAlone(st) ? 1 : 0;
}
