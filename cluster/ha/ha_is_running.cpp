// HAIsRunning, HAIsRoleActive: whether HA runs on this unit and holds the active role.
#include <velsha/ha.h>

#include <vlibc/file.h>
#include <vlibc/file_write.h>

#include "velsha_internal.h"
#include "velsha_paths.h"

// The markers lie in /tmp: only root's regular files count, so no other user can switch HA on
// or off for this unit.
extern "C" int HAIsRunning(void) {
    if (velsha::TrustedFile(HA_PATH_RUNNING))
        return 1;
    if (velsha::TrustedFile(HA_PATH_NOT_RUNNING))
        return 0;
    if (VLIBCFileCheckKeyValue(VLIBC_PATH_VELSINFO_CONF, "support_ha", "yes") == 1 &&
        VLIBCFileCheckKeyValue(VLIBC_PATH_VELSINFO_RUNTIME_CONF, "runha", "yes") == 1)
        return 1;
    VLIBCFileTouch(HA_PATH_NOT_RUNNING);
    return 0;
}

extern "C" int HAIsRoleActive(void) {
    return HAIsRunning() == 1 && velsha::TrustedFile(HA_PATH_ROLE_ACTIVE) ? 1 : 0;
}
