// Trust in files of world-writable directories.
#include "velsha_internal.h"

#include <vlibc/trusted_file.h>

#include <cerrno>
#include <sys/stat.h>

namespace velsha {

bool TrustedFile(const char *path) {
    return static_cast<bool>(vlibc::TrustedFileOpen(path));
}

bool PathMissing(const char *path) {
    struct stat st;
    return lstat(path, &st) != 0 && errno == ENOENT;
}

} // namespace velsha
