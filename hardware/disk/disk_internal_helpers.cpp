// Helpers shared by the disk functions: device names of paths, trusted files, kernel lines.
#include <cerrno>
#include <cstring>
#include <vlibc/trusted_file.h>

#include "velshw_disk_internal.h"

namespace velshw {

bool DevNameFromPath(const char *szPath, char *szName, size_t size) {
    if (szPath == nullptr || szName == nullptr || size == 0)
        return false;
    szName[0] = '\0';
    if (strncmp(szPath, "/dev/", 5) != 0)
        return false;
    // "%s" stops at white space; so does this copy.
    const char *p = szPath + 5;
    size_t n = strcspn(p, " \t\n\v\f\r");
    if (n == 0)
        return false;
    // A cut name would be another disk's.
    if (n > size - 1)
        return false;
    memcpy(szName, p, n);
    szName[n] = '\0';
    if (strchr(szName, '/') != nullptr || strcmp(szName, ".") == 0 || strcmp(szName, "..") == 0) {
        szName[0] = '\0';
        return false;
    }
    return true;
}

FILE *TrustedFileOpen(const char *szPath) {
    return vlibc::TrustedFileStream(szPath).release();
}

int FirstLineRead(const char *szPath, char *line, size_t size) {
    FILE *stream = fopen(szPath, "re");
    if (stream == nullptr)
        return -1;
    char *got = fgets(line, static_cast<int>(size), stream);
    int saved = errno;
    fclose(stream);
    if (got == nullptr) {
        line[0] = '\0';
        errno = saved;
        return -1;
    }
    line[strcspn(line, "\n")] = '\0';
    return 0;
}

const char *LastComponent(const char *szDisk) {
    const char *slash = strrchr(szDisk, '/');
    return slash != nullptr ? slash + 1 : szDisk;
}

} // namespace velshw
