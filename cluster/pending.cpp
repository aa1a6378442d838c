// Functions of this library that are not built yet: each logs that it is missing and
// returns its failure value.
#include <velsha/vqx.h>

#include "velsha_log.h"

int VQXIsRunning(void) {
    VQX_LOG_ERR("VQXIsRunning is not available yet");
    return -1;
}

int VQXUpgradePrepare(void) {
    VQX_LOG_ERR("VQXUpgradePrepare is not available yet");
    return -1;
}

int HAGetSN(int, char *, int) {
    HA_LOG_ERR("HAGetSN is not available yet");
    return -1;
}

int HAIsRoleActive(void) {
    HA_LOG_ERR("HAIsRoleActive is not available yet");
    return 0;
}

int HAIsBinding(void) {
    HA_LOG_ERR("HAIsBinding is not available yet");
    return 0;
}

int VQXUpgradePrepareRollback(void) {
    HA_LOG_ERR("VQXUpgradePrepareRollback is not available yet");
    return -1;
}

int VQXUpgradePreHardCheck(void) {
    HA_LOG_ERR("VQXUpgradePreHardCheck is not available yet");
    return 0;
}

int VQXUpgradePreSoftCheck(void) {
    HA_LOG_ERR("VQXUpgradePreSoftCheck is not available yet");
    return 0;
}
