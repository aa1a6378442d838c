// VQXUpgradePreHardCheck, VQXUpgradePreSoftCheck: the checks before an update.
#include <velsha/vqx.h>

#include "velsha_internal.h"
#include "velsha_log.h"
#include "velsha_paths.h"
#include "velsha_vqx_internal.h"
#include "velsha_vqx_verdict.h"

namespace velsha::vqx {

Verdict Decide(int *result) {
    *result = VQXCheckCompatibleVersion();
    if (TrustedFile(VQX_PATH_FORCE_INCOMPATIBLE))
        return Verdict::Incompatible;
    switch (*result) {
    case 0:
        return Verdict::Compatible;
    case 2:
        return Verdict::Incompatible;
    default:
        return Verdict::Error;
    }
}

} // namespace velsha::vqx

using velsha::vqx::Verdict;

extern "C" int VQXUpgradePreHardCheck(void) {
    VQX_LOG_ERR("VQX host upgrade pre-hardchecking...");
    if (VQXIsIncompatibleUpgrading()) {
        VQX_LOG_ERR("Cluster is already under incompatible upgrading during pre-hardcheck");
        return 0;
    }
    int result;
    switch (velsha::vqx::Decide(&result)) {
    case Verdict::Compatible:
        return 0;
    case Verdict::Error:
        VQX_LOG_ERR("Failed to check compatible version [%d]", result);
        return -1;
    case Verdict::Incompatible:
        break;
    }
    VQX_LOG_ERR("New version VXO is INCOMPATIBLE");
    if (velsha::vqx::Exists(VQX_PATH_TOOL)) {
        const int size = velsha::vqx::Run(VQX_PATH_TOOL, "--cluster-size");
        switch (size) {
        case 1:
            return 0;
        case 255:
            VQX_LOG_ERR("Old package version, skip check cluster size");
            return 0;
        case 0:
            VQX_LOG_ERR("Failed to check cluster size");
            return -1;
        default:
            VQX_LOG_ERR("Cluster has %d member, need to check all vm stop", size);
            break;
        }
    }
    if (!velsha::vqx::Exists(VQX_PATH_TOOL))
        return -1;
    const int stopped = velsha::vqx::Run(VQX_PATH_TOOL, "--is-all-vm-stop-in-cluster");
    switch (stopped) {
    case 0:
        return 0;
    case 1:
        VQX_LOG_ERR("Cluster is not health during precheck");
        return 1;
    case 2:
        VQX_LOG_ERR("Some vm are still running during precheck");
        return 2;
    case 255:
        VQX_LOG_ERR("Old package version, skip check all vm stop");
        return 0;
    default:
        VQX_LOG_ERR("Unknown error %d during precheck vm stop", stopped);
        return -1;
    }
}

extern "C" int VQXUpgradePreSoftCheck(void) {
    VQX_LOG_ERR("VQX host upgrade pre-softchecking...");
    if (VQXIsIncompatibleUpgrading()) {
        VQX_LOG_ERR("Cluster is already under incompatible upgrading during pre-softcheck");
        return 0;
    }
    int result;
    switch (velsha::vqx::Decide(&result)) {
    case Verdict::Compatible:
        return 0;
    case Verdict::Error:
        VQX_LOG_ERR("Failed to check compatible version [%d]", result);
        return -1;
    case Verdict::Incompatible:
        break;
    }
    if (!velsha::vqx::Exists(VQX_PATH_TOOL))
        return -1;
    const int size = velsha::vqx::Run(VQX_PATH_TOOL, "--cluster-size");
    switch (size) {
    case 1:
        return 0;
    case 255:
        VQX_LOG_ERR("Old package version, skip softcheck cluster size");
        return -1;
    case 0:
        VQX_LOG_ERR("Failed to softcheck cluster size");
        return 1;
    default:
        VQX_LOG_ERR("Cluster has %d member, need to softcheck", size);
        return 1;
    }
}
