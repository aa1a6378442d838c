// VLIBCFileReadLines: the lines of a file, in pieces of at most 1023 bytes.
#include <vlibc/error.h>
#include <vlibc/file.h>

#include <cstdio>

// Pushes the file onto the caller's list one fgets buffer at a time, newlines included, so a
// 1500-byte line is pushed as 1023 and then 477 bytes.
extern "C" int VLIBCFileReadLines(const char *path, VLIBSZLIST **pList) {
    if (path == nullptr || pList == nullptr || *pList == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    FILE *fp = fopen(path, "re");
    if (fp == nullptr)
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    char buffer[1024];
    int rc = 0;
    while (fgets(buffer, sizeof(buffer), fp) != nullptr) {
        if (VLIBCSzListPush(pList, buffer) < 0) {
            rc = -1;
            break;
        }
    }
    // fgets gives null both at end of file and on a read error; ferror tells them apart.
    if (rc == 0 && ferror(fp)) {
        VLIBC_ERR_SET(ERR_READ_FAILED);
        rc = -1;
    }
    fclose(fp);
    return rc;
}
