// Flushing the file systems.
#include "updt_log.h"
#include "updt_paths.h"

#include <updt/info.h>
#include <updt/updater.h>
#include <velshw/system.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

int SyncFsOf(const char *path) {
    vlibc::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        UPDT_LOG_ERR("Open failed: %m");
        return -1;
    }
    int rc = 0;
    if (syncfs(fd.get()) != 0) {
        UPDT_LOG_ERR("Failed syncfs: %m");
        rc = -1;
    }
    return rc;
}

} // namespace

// The root file system holds the update log; the volume holds what the road wrote there (the
// payload, its list, the packages), which is on another file system than "/".
extern "C" int UPDTSyncFS(void) {
    int rc = SyncFsOf("/");
    if (gUPDTVolumePath[0] == '/' && SyncFsOf(gUPDTVolumePath) != 0)
        rc = -1;
    return rc;
}

extern "C" int UPDTSync(int dump) {
    if (dump) {
        int rc = VELSSysStatusDump();
        if (rc < 0) {
            UPDT_LOG_ERR("VELSSysStatusDump() failed");
            return rc;
        }
    }
    int rc = VLIBCExecl(UPDT_TOOL_SYNC, PROC_FORK_STD, nullptr, nullptr);
    if (rc < 0) {
        UPDT_LOG_ERR("VLIBCExecl(%s)i failed", UPDT_TOOL_SYNC);
        return rc;
    }
    if (dump) {
        rc = VELSSysStatusDump();
        if (rc < 0) {
            UPDT_LOG_ERR("VELSSysStatusDump() failed");
            return rc;
        }
    }
    return 0;
}
