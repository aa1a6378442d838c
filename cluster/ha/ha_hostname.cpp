// HAGetLocalHostname, HAGetLocalHostnameStr, HANetLnxGetHostname: the local host name as the
// cluster knows it.
#include <velsha/ha.h>

#include <vlibc/error.h>
#include <vlibc/lock.h>

#include "velsha_internal.h"
#include "velsha_log.h"
#include "velsha_paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int kErrHostname = 0x8100;

// The first line of a host-name file written by the HA package, without its line end.
bool ReadHostnameFile(const char *path, bool inTmp, char *buffer) {
    // The file names this node: in /tmp it counts only when root wrote it.
    if (inTmp && !velsha::TrustedFile(path))
        return false;
    FILE *fp = fopen(path, "re");
    if (fp == nullptr)
        return false;
    char line[64] = "";
    const bool read = fgets(line, sizeof(line), fp) != nullptr;
    fclose(fp);
    if (!read)
        return false;
    // A kept line end would make the name differ from "host0" and swap local and remote.
    line[strcspn(line, "\r\n")] = '\0';
    if (line[0] == '\0')
        return false;
    memcpy(buffer, line, sizeof(line));
    return true;
}

} // namespace

extern "C" int HAGetLocalHostname(char *buffer) {
    if (buffer == nullptr) {
        HA_LOG_ERROR("Bad parameter.");
        return -1;
    }
    if (ReadHostnameFile(HA_PATH_HOSTNAME_TMP, true, buffer) ||
        ReadHostnameFile(HA_PATH_HOSTNAME_VAR, false, buffer))
        return 1;
    const int r = HANetLnxGetHostname(buffer);
    if (r == 1)
        return 1;
    HA_LOG_ERROR("Failed to get hostname." VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
    return r;
}

std::string HAGetLocalHostnameStr(void) {
    char buffer[64] = {};
    if (HAGetLocalHostname(buffer) != 1) {
        HA_LOG_ERROR("Failed to get hostname.");
        buffer[0] = '\0';
    }
    return buffer;
}

extern "C" int HANetLnxGetHostname(char *buffer) {
    if (buffer == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    if (VLIBCFileLock(VLIBC_LOCK_HOST | LOCK_SH, 5) != 0)
        return VLIBC_ERR_FAIL(ERR_LOCK_FAILED);
    char name[64] = "";
    // gethostname leaves errno alone on success: an old ENAMETOOLONG must not count.
    errno = 0;
    const int r = gethostname(name, sizeof(name));
    const int err = errno;
    VLIBCFileUnlock(VLIBC_LOCK_HOST);
    if (r != 0 || err == ENAMETOOLONG)
        return VLIBC_ERR_FAIL(kErrHostname);
    name[sizeof(name) - 1] = '\0';
    name[strcspn(name, ".")] = '\0';
    memcpy(buffer, name, sizeof(name));
    return name[0] != '\0' ? 1 : 0;
}
