// VQXIsRunning, VQXIsIncompatibleUpgrading: whether this host is in the VM cluster, and whether
// the cluster is already upgrading incompatibly.
#include <velsha/vqx.h>

#include <vlibc/file.h>

#include "velsha_paths.h"
#include "velsha_vqx_internal.h"

#include <vlibc/cred.hpp>

extern "C" int VQXIsRunning(void) {
    vlibc::RootSection root;
    return VLIBCFileCheckKeyValue(VQX_PATH_INFO, "runvqx", "yes");
}

extern "C" int VQXIsIncompatibleUpgrading(void) {
    vlibc::RootSection root;
    return velsha::vqx::Exists(VQX_PATH_INCOMPATIBLE_UPGRADING) ? 1 : 0;
}
