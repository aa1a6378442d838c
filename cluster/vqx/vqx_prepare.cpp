// VQXUpgradePrepare, VQXUpgradePrepareRollback, VQXGuestShutdown: the prepare step of an update
// and what goes with it.
#include <velsha/vqx.h>

#include "velsha_log.h"
#include "velsha_paths.h"
#include "velsha_vqx_internal.h"
#include "velsha_vqx_verdict.h"

using velsha::vqx::Exists;
using velsha::vqx::Run;
using velsha::vqx::Verdict;

namespace {

// The first prepare program that exists, run; -1 when none exists or it could not be run.
int RunPrepare() {
    if (Exists(VQX_PATH_PREPARE_SYSTEM))
        return Run(VQX_PATH_PREPARE_SYSTEM, nullptr);
    if (Exists(VQX_PATH_PREPARE_PACKAGE))
        return Run(VQX_PATH_PREPARE_PACKAGE, nullptr);
    if (Exists(VQX_PATH_TOOL))
        return Run(VQX_PATH_TOOL, "--vxo-upgrade-prepare");
    VQX_LOG_ERR("Failed to find upgrade prepare binary");
    return -1;
}

} // namespace

extern "C" int VQXGuestShutdown(void) {
    VQX_LOG_ERR("Start to shutdown guests before upgrading");
    if (!Exists(VQX_PATH_GUEST)) {
        VQX_LOG_ERR("Failed to exec " VQX_PATH_GUEST ", file not exist");
        return -1;
    }
    if (Run(VQX_PATH_GUEST, "-S") < 0) {
        VQX_LOG_ERR("Failed to shutdown guests before upgrading");
        return -1;
    }
    return 0;
}

extern "C" int VQXUpgradePrepare(void) {
    VQX_LOG_ERR("VQX host upgrade preparing...");
    if (VQXIsIncompatibleUpgrading()) {
        VQX_LOG_ERR("Cluster is already under incompatible upgrading...");
        return 1;
    }
    int result;
    switch (velsha::vqx::Decide(&result)) {
    case Verdict::Compatible:
        VQX_LOG_ERR("New version VXO is compatible with current cluster");
        VQXGuestShutdown();
        return 0;
    case Verdict::Error:
        VQX_LOG_ERR("Failed to check compatible version");
        return -1;
    case Verdict::Incompatible:
        break;
    }
    VQX_LOG_ERR("New version VXO is INCOMPATIBLE");
    if (Exists(VQX_PATH_TOOL)) {
        const int size = Run(VQX_PATH_TOOL, "--cluster-size");
        switch (size) {
        case 1:
            VQX_LOG_ERR("New version VXO is incompatible but is in single host mode");
            VQXGuestShutdown();
            return 0;
        case 255:
            VQX_LOG_ERR("Old package version, skip check cluster size");
            break;
        case 0:
            VQX_LOG_ERR("Failed to check cluster size");
            return -1;
        default:
            VQX_LOG_ERR("Cluster has %d member, need to do upgrade prepare", size);
            break;
        }
    }
    const int prepared = RunPrepare();
    if (prepared < 0) {
        VQX_LOG_ERR("VQX upgrade prepare failed");
        return 4;
    }
    if (prepared == 0) {
        VQX_LOG_ERR("VQX upgrade prepare success");
        return 0;
    }
    VQX_LOG_ERR("VQX upgrade prepare result[%d]", prepared);
    return prepared;
}

extern "C" int VQXUpgradePrepareRollback(void) {
    if (!Exists(VQX_PATH_TOOL)) {
        VQX_LOG_ERR("Failed to exec %s, file not exist", VQX_PATH_TOOL);
        return -1;
    }
    const int r = Run(VQX_PATH_TOOL, "--vxo-upgrade-prepare-rollback");
    if (r < 0) {
        VQX_LOG_ERR("VQX upgrade prepare rollback failed");
        return -1;
    }
    VQX_LOG_ERR("VQX upgrade prepare rollback result[%d]", r);
    return 0;
}
