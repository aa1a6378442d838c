// VLIBCFileEnumDir: the names of a directory's entries, filtered by kind and pattern.
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/owners.hpp>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

extern "C" int VLIBCFileEnumDir(const char *dir, const char *pattern, VLIBSZLIST **pList,
                                int flags) {
    if (dir == nullptr || pList == nullptr || *pList == nullptr || flags < 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    vlibc::UniqueDir owner(opendir(dir));
    DIR *d = owner.get();
    if (d == nullptr)
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    if ((flags & (FILE_ENUM_DIR | FILE_ENUM_FILE)) == 0)
        flags |= FILE_ENUM_DIR | FILE_ENUM_FILE;
    while (const dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        char path[4096];
        // A cut path would name another file: such an entry is skipped like one not stat-able.
        const int n = snprintf(path, sizeof(path), "%s/%s", dir, e->d_name);
        if (n < 0 || size_t(n) >= sizeof(path))
            continue;
        struct stat st;
        if (stat(path, &st) != 0)
            continue;
        const bool take = (S_ISDIR(st.st_mode) && (flags & FILE_ENUM_DIR)) ||
                          (S_ISREG(st.st_mode) && (flags & FILE_ENUM_FILE));
        if (!take)
            continue;
        if (pattern != nullptr && VLIBCFileLineMatch(e->d_name, pattern, flags) != 1)
            continue;
        VLIBCSzListPush(pList, e->d_name);
    }
    return (*pList)->count;
}
