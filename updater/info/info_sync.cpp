// Flushing the file systems.
#include "updt_log.h"
#include "updt_paths.h"

#include <updt/info.h>
#include <velshw/system.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>

#include <fcntl.h>
#include <unistd.h>

extern "C" int UPDTSyncFS(void) {
    vlibc::UniqueFd fd(open("/", O_RDONLY | O_CLOEXEC));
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
