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

int VQXUpgradePrepareRollback(void) {
    VQX_LOG_ERR("VQXUpgradePrepareRollback is not available yet");
    return -1;
}

int VQXUpgradePreHardCheck(void) {
    VQX_LOG_ERR("VQXUpgradePreHardCheck is not available yet");
    return 0;
}

int VQXUpgradePreSoftCheck(void) {
    VQX_LOG_ERR("VQXUpgradePreSoftCheck is not available yet");
    return 0;
}
