/* Files that only root's own word may fill: in a world-writable directory such as /tmp anyone
 * can plant a file, a link or a FIFO under the name the system uses. */
#ifndef VLIBC_TRUSTED_FILE_H
#define VLIBC_TRUSTED_FILE_H

#include <vlibc/cdefs.h>

#include <fcntl.h>
#include <sys/types.h>

VLIBC_BEGIN_DECLS

/* Opens szPath (flags: an access mode, O_CREAT allowed; mode applies to a file created) when it
 * is a regular file, reached without a symbolic link, owned by root and writable by nobody but
 * its owner. The check is made on the descriptor opened, which is close-on-exec and blocking (a
 * planted FIFO cannot hang the open). Returns the descriptor, or -1 with errno set: the open's
 * own (ELOOP for a link, ENOENT when missing), EPERM for a file that is not trusted, EINVAL for
 * other flags. Sets no error record. */
int VLIBCFileOpenTrusted(const char *szPath, int flags, mode_t mode);

/* 1 when szPath is a directory, reached without a symbolic link, owned by root and writable by
 * nobody but its owner (so nobody else can plant or swap a name in it); else 0. */
int VLIBCDirIsTrusted(const char *szPath);

VLIBC_END_DECLS

#ifdef __cplusplus
#include <string>
#include <vlibc/owners.hpp>
namespace vlibc {
// VLIBCFileOpenTrusted with its owner.
inline UniqueFd TrustedFileOpen(const char *path, int flags = O_RDONLY, mode_t mode = 0) {
    return UniqueFd(VLIBCFileOpenTrusted(path, flags, mode));
}
// The same as a stream (read, or read and write for O_RDWR); null with errno set.
inline UniqueFile TrustedFileStream(const char *path, int flags = O_RDONLY, mode_t mode = 0) {
    UniqueFd fd = TrustedFileOpen(path, flags, mode);
    if (!fd)
        return nullptr;
    UniqueFile stream(fdopen(fd.get(), (flags & O_ACCMODE) == O_RDWR ? "r+" : "r"));
    if (stream)
        fd.release();
    return stream;
}
// A name by which a path-taking reader (a settings reader) reads the file already opened.
inline std::string OpenFdPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}
} // namespace vlibc
#endif

#endif
