// VLIBCFileExist, VLIBCFileCheckDir.
#include <vlibc/error.h>
#include <vlibc/file.h>

#include <cerrno>
#include <sys/stat.h>

extern "C" int VLIBCFileExist(const char *path) {
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0)
        return 0;
    return S_ISREG(st.st_mode) ? 1 : 0;
}

extern "C" int VLIBCFileCheckDir(const char *path) {
    if (path == nullptr || path[0] != '/' || path[1] == '\0')
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, 0);
    struct stat st;
    if (stat(path, &st) != 0) {
        if (errno != ENOENT)
            VLIBC_ERR_SET(ERR_STAT_FAILED);
        return 0;
    }
    return S_ISDIR(st.st_mode) ? 1 : 0;
}
