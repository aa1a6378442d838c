// VQXIsRunning, VQXIsIncompatibleUpgrading: whether this host is in the VM cluster, and whether
// the cluster is already upgrading incompatibly.
#include <velsha/vqx.h>

#include <vlibc/file.h>

#include "velsha_paths.h"
#include "velsha_vqx_internal.h"

#include <vlibc/cred.hpp>

#include <cerrno>
#include <sys/stat.h>

extern "C" int VQXIsRunning(void) {
    vlibc::RootSection root;
    // Without the VM cluster package there is no info file: the cluster is not running, and the
    // reader must not log that as a failure. Any other trouble with the file is logged there.
    struct stat st;
    if (lstat(VQX_PATH_INFO, &st) != 0 && errno == ENOENT)
        return 0;
    return VLIBCFileCheckKeyValue(VQX_PATH_INFO, "runvqx", "yes");
}

extern "C" int VQXIsIncompatibleUpgrading(void) {
    vlibc::RootSection root;
    return velsha::vqx::Exists(VQX_PATH_INCOMPATIBLE_UPGRADING) ? 1 : 0;
}
