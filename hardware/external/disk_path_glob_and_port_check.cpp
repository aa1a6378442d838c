// VELSDiskPathGlobAndPortCheck: the device names of glob matches, filtered by port type.
#include <velshw/disk_port.h>
#include <vlibc/error.h>

#include <cstring>
#include <glob.h>

#include "velshw_log.h"

namespace {

bool Wanted(int type, const int *pTypes, int cTypes) {
    if (pTypes == nullptr)
        return type != DISK_PORT_TYPE_BLOCKED;
    for (int i = 0; i < cTypes; i++)
        if (pTypes[i] == type)
            return true;
    return false;
}

} // namespace

extern "C" int VELSDiskPathGlobAndPortCheck(const VLIBSZLIST *pPatterns, const int *pTypes,
                                            int cTypes, VLIBSZLIST **ppList) {
    if ((pTypes != nullptr && cTypes <= 0) || (pTypes == nullptr && cTypes != 0) ||
        ppList == nullptr || *ppList == nullptr || pPatterns == nullptr) {
        VELSHW_LOG_ERR("Bad parameter");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    for (int i = 0; i < pPatterns->count; i++) {
        const char *pattern = VLIBCSzListGet(pPatterns, i);
        if (pattern == nullptr || *pattern == '\0')
            continue;
        glob_t g{};
        int rc = glob(pattern, 0, nullptr, &g);
        if (rc == GLOB_NOMATCH) {
            globfree(&g);
            continue;
        }
        if (rc != 0) {
            globfree(&g);
            if (rc == GLOB_NOSPACE)
                VELSHW_LOG_ERR("out of memory to alloc glob function when looking for:%s", pattern);
            else if (rc == GLOB_ABORTED)
                VELSHW_LOG_ERR("read error :%s", pattern);
            return VLIBC_ERR_FAIL(rc == GLOB_NOSPACE ? ERR_OUT_OF_MEMORY : ERR_READ_FAILED);
        }
        for (size_t j = 0; j < g.gl_pathc; j++) {
            const char *slash = strrchr(g.gl_pathv[j], '/');
            if (slash == nullptr)
                continue;
            const char *name = slash + 1;
            if (Wanted(VELSDiskPortTypeGet(name), pTypes, cTypes) &&
                VLIBCSzListPush(ppList, name) < 0) {
                globfree(&g);
                return -1;
            }
        }
        globfree(&g);
    }
    return 0;
}
