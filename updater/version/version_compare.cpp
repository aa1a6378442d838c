// Whether an update may be applied over an installed system.
#include "extramsg.h"
#include "updt_builds.h"
#include "updt_log.h"

#include <updt/progress.h>
#include <updt/version.h>

#include <cstdio>

namespace {

using updt::kLastBuildBefore5565;
using updt::kLastBuildNeedingInterim;

// The version an installed system that cannot take the update directly must go through.
const char *InterimMessage(const UPDT_SYSTEM_INFO *installed) {
    if (installed->versioncode <= 200)
        return "Please upgrade to VXO 2.1 first.";
    if (installed->versioncode <= 402)
        return "Please upgrade to VXO 4.3 first.";
    if (installed->versioncode <= 499)
        return "Please upgrade to VXO 5.0 first.";
    if (installed->buildnumber <= kLastBuildBefore5565)
        return "Please upgrade to VXO 5.2-5565 first.";
    return "Please upgrade to VXO 6.0-7321 first.";
}

} // namespace

extern "C" int UPDTCompareVersion(const UPDT_SYSTEM_INFO *pInstalled,
                                  const UPDT_PATCH_INFO *pUpdate, int networkInstall, int fromDisk,
                                  int *pErr) {
    if (pInstalled == nullptr || pUpdate == nullptr || pErr == nullptr) {
        UPDT_LOG_ERR("bad parameters");
        return -1;
    }
    if (pInstalled->majorversion < 2 || pUpdate->majorversion < 2) {
        UPDT_LOG_ERR("orgMajorVersion=%d, patch version: %d", pInstalled->majorversion,
                     pUpdate->majorversion);
        *pErr = UPDT_ERR_MAJOR_TOO_OLD;
        return -1;
    }
    if (networkInstall == 0 && pInstalled->buildnumber <= kLastBuildNeedingInterim) {
        UPDT_LOG_ERR("orgVXOVersion=%d", pInstalled->versioncode);
        updt::WriteExtraMsg(InterimMessage(pInstalled));
        *pErr = UPDT_ERR_NEED_INTERIM;
        return -1;
    }
    // The running system must get a newer build; a network install or a system on a disk may
    // also take the same build again.
    const bool sameAllowed = networkInstall != 0 || fromDisk != 0;
    UPDT_LOG_ERR("orgBuildNumber = %d, newBuildNumber=%d", pInstalled->buildnumber,
                 pUpdate->buildnumber);
    if (sameAllowed ? pUpdate->buildnumber < pInstalled->buildnumber
                    : pUpdate->buildnumber <= pInstalled->buildnumber) {
        *pErr = UPDT_ERR_NOT_NEWER;
        return -1;
    }

    char line[1024];
    if (pInstalled->productversion[0] != '\0')
        snprintf(line, sizeof(line), "Upgrade from version %s.%d to version %s.%d",
                 pInstalled->productversion, pInstalled->buildnumber, pUpdate->productversion,
                 pUpdate->buildnumber);
    else
        snprintf(line, sizeof(line), "Upgrade from version %d.%d.%d.%d to version %s.%d",
                 pInstalled->majorversion, pInstalled->minorversion, pInstalled->buildphase,
                 pInstalled->buildnumber, pUpdate->productversion, pUpdate->buildnumber);
    UPDTWriteLog(line);
    return 0;
}
