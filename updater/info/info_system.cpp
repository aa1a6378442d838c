// The version record of an installed system under a root directory.
#include "info_internal.h"
#include "updt_log.h"
#include "updt_paths.h"

#include <updt/info.h>
#include <vlibc/file.h>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

struct Wanted {
    const char *key;
    char *buf;
    int size;
};

// Reads the wanted keys of path (read once) into their buffers; found[i] tells whether key i is
// there and fits.
template <size_t N> void ReadKeys(const char *path, const Wanted (&wanted)[N], bool (&found)[N]) {
    const char *keys[N];
    char *bufs[N];
    int sizes[N];
    int results[N];
    for (size_t i = 0; i < N; ++i) {
        keys[i] = wanted[i].key;
        bufs[i] = wanted[i].buf;
        sizes[i] = wanted[i].size;
        results[i] = -1;
    }
    if (path[0] != '\0')
        VLIBCFileGetKeyValues(path, keys, bufs, sizes, results, int(N), 0);
    for (size_t i = 0; i < N; ++i)
        found[i] = results[i] > 0;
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
    JoinPath(conf, szRoot, VLIBC_PATH_VELSINFO_CONF);
    const Wanted identity[] = {
        {"unique", pInfo->unique, sizeof(pInfo->unique)},
        {"os_name", pInfo->os_name, sizeof(pInfo->os_name)},
    };
    bool known[2];
    ReadKeys(conf, identity, known);
    if (!known[0]) {
        UPDT_LOG_ERR("fail to read company in %s", conf);
        *pErr = UPDT_ERR_SYS_UNIQUE;
        return -1;
    }
    if (!known[1])
        snprintf(pInfo->os_name, sizeof(pInfo->os_name), "%s", "VXO");

    char version[128];
    JoinPath(version, szRoot, VLIBC_PATH_VERSION);
    updt::info::VersionText v;
    const Wanted wanted[] = {
        {"majorversion", v.major, sizeof(v.major)},
        {"minorversion", v.minor, sizeof(v.minor)},
        {"buildphase", v.phase, sizeof(v.phase)},
        {"productversion", pInfo->productversion, sizeof(pInfo->productversion)},
        {"buildnumber", v.build, sizeof(v.build)},
    };
    struct Missing {
        const char *what; // in "fail to read <what> in <file>"
        bool required;
    };
    const Missing missing[] = {{"major version", true},
                               {"minor version", true},
                               {"buildphase", true},
                               {"porduct version", false},
                               {"buildnumber", true}};
    bool found[std::size(wanted)];
    ReadKeys(version, wanted, found);
    for (size_t i = 0; i < std::size(wanted); ++i) {
        const Wanted &w = wanted[i];
        const Missing &m = missing[i];
        if (found[i])
            continue;
        UPDT_LOG_ERR("fail to read %s in %s", m.what, version);
        if (!m.required) {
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
