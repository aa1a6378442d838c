// The version record of an installed system under a root directory.
#include "info_internal.h"
#include "updt_log.h"
#include "updt_paths.h"

#include <updt/info.h>
#include <vlibc/file.h>

#include <cstdio>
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
    updt::info::VersionText v;
    struct Wanted {
        const char *key;
        char *buf;
        int size;
        const char *what; // in "fail to read <what> in <file>"
        bool required;
    };
    const Wanted wanted[] = {
        {"majorversion", v.major, sizeof(v.major), "major version", true},
        {"minorversion", v.minor, sizeof(v.minor), "minor version", true},
        {"buildphase", v.phase, sizeof(v.phase), "buildphase", true},
        {"productversion", pInfo->productversion, sizeof(pInfo->productversion), "porduct version",
         false},
        {"buildnumber", v.build, sizeof(v.build), "buildnumber", true},
    };
    for (const Wanted &w : wanted) {
        if (ReadKey(version, w.key, w.buf, w.size))
            continue;
        UPDT_LOG_ERR("fail to read %s in %s", w.what, version);
        if (!w.required) {
            w.buf[0] = '\0';
            continue;
        }
        *pErr = UPDT_ERR_SYS_VERSION;
        return -1;
    }

    if (!updt::info::SetVersionNumbers(pInfo, v)) {
        UPDT_LOG_ERR("bad buildnumber or version of system in [%s]: %s, %s, %s", szRoot, v.build,
                     v.major, v.minor);
        *pErr = UPDT_ERR_SYS_VERSION;
        return -1;
    }
    return 0;
}
