// Trust in files of world-writable directories.
#include "velsha_internal.h"

#include <cerrno>
#include <sys/stat.h>

namespace velsha {

bool TrustedFile(const char *path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0;
}

bool PathMissing(const char *path) {
    struct stat st;
    return lstat(path, &st) != 0 && errno == ENOENT;
}

} // namespace velsha
