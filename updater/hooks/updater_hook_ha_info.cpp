// Pre-update hooks of the HA pair and the VM cluster: the peer's disk information and the
// VM cluster's upgrade prepare.
#include <updt/hook.h>
#include <velsha/ha.h>
#include <velsha/vqx.h>
#include <vlibc/proc.h>

#include "updt_log.h"
#include "updt_paths.h"

extern "C" int UPDTHookCopyHAInfo(void) {
    if (HAIsRunning() != 1)
        return 0;
    if (VLIBCExecl(UPDT_TOOL_CP, PROC_FORK_STD, UPDT_PATH_HA_INFO_HD_TMP, UPDT_PATH_HA_INFO_HD,
                   nullptr) != 0)
        UPDT_LOG_ERR("Failed to copy %s", UPDT_PATH_HA_INFO_HD_TMP);
    return 0;
}

extern "C" int UPDTHookVQXPrepare(void) {
    if (VQXIsRunning() <= 0)
        return 0;
    if (HAIsRunning() == 1 && HAIsRoleActive() != 1) {
        UPDT_LOG_ERR("Passvie node for VHA, skip hypertane analyze");
        return 0;
    }
    // The VM cluster's verdicts become the updater's own exit codes.
    switch (VQXUpgradePrepare()) {
    case 0:
    case 1:
        return 0;
    case 2:
        return 56;
    case 3:
        return 58;
    default:
        return 57;
    }
}
