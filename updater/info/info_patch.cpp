// The version record of an update, from the "VERSION" file of its directory.
#include "info_internal.h"
#include "updt_file.h"
#include "updt_log.h"

#include <updt/info.h>
#include <vlibc/file.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sys/stat.h>

// The package record is shared with callers built apart from this library: keep its layout.
static_assert(sizeof(UPDT_PATCH_INFO) == 216);
static_assert(offsetof(UPDT_PATCH_INFO, productversion) == 128);
static_assert(offsetof(UPDT_PATCH_INFO, majorversion) == 160);
static_assert(offsetof(UPDT_PATCH_INFO, versioncode) == 176);
static_assert(offsetof(UPDT_PATCH_INFO, extractsize) == 184);
static_assert(offsetof(UPDT_PATCH_INFO, velshdpackimgextractsize) == 208);

extern "C" int UPDTGetPatchInfo(const char *szDir, UPDT_PATCH_INFO *pInfo, int *pErr) {
    if (szDir == nullptr || pInfo == nullptr || pErr == nullptr) {
        UPDT_LOG_ERR("bad parameters");
        return -1;
    }
    memset(pInfo, 0, sizeof(*pInfo));

    char path[512];
    int len = snprintf(path, sizeof(path), "%s/%s", szDir, "VERSION");
    struct stat st {};
    if (len < 0 || static_cast<size_t>(len) >= sizeof(path) || stat(path, &st) != 0 ||
        !updt::OwnerReadableRegularFile(st) || st.st_size == 0) {
        UPDT_LOG_ERR("the file [%s]", path);
        *pErr = UPDT_ERR_PATCH_VERSION;
        return -1;
    }

    updt::info::VersionText v;
    char sizes[4][32] = {};
    struct Wanted {
        const char *key;
        char *buf;
        int size;
        const char *missing; // nullptr: the key may be absent
    };
    const Wanted wanted[] = {
        {"unique", pInfo->unique, sizeof(pInfo->unique), nullptr},
        {"majorversion", v.major, sizeof(v.major), "Fail to read new major version"},
        {"minorversion", v.minor, sizeof(v.minor), "Fail to read new minor version"},
        {"buildphase", v.phase, sizeof(v.phase), "Fail to read new build phase"},
        {"productversion", pInfo->productversion, sizeof(pInfo->productversion), nullptr},
        {"buildnumber", v.build, sizeof(v.build), "Fail to read new build number"},
        {"extractsize", sizes[0], sizeof(sizes[0]), "Fail to get patch size"},
        {"packageextractsize", sizes[1], sizeof(sizes[1]), "Fail to get package size"},
        {"indexdbextractsize", sizes[2], sizeof(sizes[2]), "Fail to get indexdb size"},
        {"velshdpackimgextractsize", sizes[3], sizeof(sizes[3]), "Fail to get velshdpack size"},
    };
    // The file is read once for every key.
    constexpr int kCount = int(std::size(wanted));
    const char *keys[kCount];
    char *bufs[kCount];
    int room[kCount];
    int found[kCount];
    for (int i = 0; i < kCount; ++i) {
        keys[i] = wanted[i].key;
        bufs[i] = wanted[i].buf;
        room[i] = wanted[i].size;
    }
    VLIBCFileGetKeyValues(path, keys, bufs, room, found, kCount, 0);
    if (found[0] <= 0) {
        *pErr = UPDT_ERR_PATCH_UNIQUE;
        return -1;
    }
    for (int i = 1; i < kCount; ++i) {
        const Wanted &w = wanted[i];
        if (found[i] > 0)
            continue;
        if (w.missing == nullptr) {
            UPDT_LOG_ERR("Fail to read new product version");
            w.buf[0] = '\0';
            continue;
        }
        UPDT_LOG_ERR("%s", w.missing);
        *pErr = UPDT_ERR_PATCH_VERSION;
        return -1;
    }

    const bool release = updt::info::SetVersionNumbers(pInfo, v);
    pInfo->extractsize = strtoull(sizes[0], nullptr, 10);
    pInfo->packageextractsize = strtoull(sizes[1], nullptr, 10);
    pInfo->indexdbextractsize = strtoull(sizes[2], nullptr, 10);
    pInfo->velshdpackimgextractsize = strtoull(sizes[3], nullptr, 10);
    if (!release) {
        UPDT_LOG_ERR("bad buildnumber or version of patch in [%s]: %s, %s, %s", szDir, v.build,
                     v.major, v.minor);
        *pErr = UPDT_ERR_PATCH_VERSION;
        return -1;
    }
    return 0;
}
