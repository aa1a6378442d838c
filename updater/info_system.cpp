// The version record of an installed system under a root directory.
#include "log.h"
#include "paths.h"

#include <updt/info.h>
#include <vlibc/file.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Reads key of path into buf; true when the key is there and fits.
bool ReadKey(const char *path, const char *key, char *buf, int size) {
    return path[0] != '\0' && VLIBCFileGetKeyValue(path, key, buf, size, 0) > 0;
}

// "%s/%s" of root and file in a buffer of size bytes; an empty path when it does not fit, so
// that a cut path is never read in its place.
template <size_t N> void JoinPath(char (&out)[N], const char *root, const char *file) {
    int n = snprintf(out, N, "%s/%s", root, file);
    if (n < 0 || static_cast<size_t>(n) >= N)
        out[0] = '\0';
}

} // namespace

extern "C" int UPDTGetSystemInfo(const char *szRoot, UPDT_SYSTEM_INFO *pInfo, int *pErr) {
    if (szRoot == nullptr || pInfo == nullptr || pErr == nullptr) {
        UPDT_LOG_ERR("bad parameters");
        return -1;
    }
    memset(pInfo, 0, sizeof(*pInfo));

    char conf[128];
    JoinPath(conf, szRoot, UPDT_PATH_DEFAULTS_VELSINFO);
    if (!ReadKey(conf, "unique", pInfo->unique, sizeof(pInfo->unique))) {
        UPDT_LOG_ERR("fail to read company in %s", conf);
        *pErr = UPDT_ERR_SYS_UNIQUE;
        return -1;
    }
    if (!ReadKey(conf, "os_name", pInfo->os_name, sizeof(pInfo->os_name)))
        snprintf(pInfo->os_name, sizeof(pInfo->os_name), "%s", "VXO");

    char version[128];
    JoinPath(version, szRoot, UPDT_PATH_DEFAULTS_VERSION);
    char major[4] = "", minor[4] = "", phase[16] = "", build[8] = "";
    if (!ReadKey(version, "majorversion", major, sizeof(major))) {
        UPDT_LOG_ERR("fail to read major version in %s", version);
        *pErr = UPDT_ERR_SYS_VERSION;
        return -1;
    }
    if (!ReadKey(version, "minorversion", minor, sizeof(minor))) {
        UPDT_LOG_ERR("fail to read minor version in %s", version);
        *pErr = UPDT_ERR_SYS_VERSION;
        return -1;
    }
    if (!ReadKey(version, "buildphase", phase, sizeof(phase))) {
        UPDT_LOG_ERR("fail to read buildphase in %s", version);
        *pErr = UPDT_ERR_SYS_VERSION;
        return -1;
    }
    if (!ReadKey(version, "productversion", pInfo->productversion, sizeof(pInfo->productversion))) {
        UPDT_LOG_ERR("fail to read porduct version in %s", version);
        pInfo->productversion[0] = '\0';
    }
    if (!ReadKey(version, "buildnumber", build, sizeof(build))) {
        UPDT_LOG_ERR("fail to read buildnumber in %s", version);
        *pErr = UPDT_ERR_SYS_VERSION;
        return -1;
    }

    pInfo->majorversion = static_cast<int>(strtol(major, nullptr, 10));
    pInfo->minorversion = static_cast<int>(strtol(minor, nullptr, 10));
    pInfo->buildphase = static_cast<int>(strtol(phase, nullptr, 10));
    pInfo->buildnumber = static_cast<int>(strtol(build, nullptr, 10));
    pInfo->versioncode = pInfo->majorversion * 100 + pInfo->minorversion % 100;
    if (pInfo->buildnumber == 0 || pInfo->versioncode < 100) {
        UPDT_LOG_ERR("bad buildnumber or version of system in [%s]: %s, %s, %s", szRoot, build,
                     major, minor);
        *pErr = UPDT_ERR_SYS_VERSION;
        return -1;
    }
    return 0;
}
