// VQXIsRunning, VQXIsIncompatibleUpgrading: whether this host is in the VM cluster, and whether
// the cluster is already upgrading incompatibly.
#include <velsha/vqx.h>

#include <vlibc/file.h>

#include "velsha_paths.h"
#include "velsha_vqx_internal.h"

extern "C" int VQXIsRunning(void) {
    velsha::vqx::RootSection root;
    return VLIBCFileCheckKeyValue(VQX_PATH_INFO, "runvqx", "yes");
}

extern "C" int VQXIsIncompatibleUpgrading(void) {
    velsha::vqx::RootSection root;
    return velsha::vqx::Exists(VQX_PATH_INCOMPATIBLE_UPGRADING) ? 1 : 0;
}
