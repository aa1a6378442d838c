// VELSSysStatusDump: starts the system status dump tool.
#include <velshw/system.h>
#include <vlibc/proc.h>

#include "velshw_log.h"
#include "velshw_paths.h"

extern "C" int VELSSysStatusDump(void) {
    int rc = VLIBCExecl(VELSHW_TOOL_SYSTEM_DUMP, PROC_FORK_STD, "DState",
                        static_cast<const char *>(nullptr));
    if (rc < 0) {
        VELSHW_LOG_ERR("VLIBCExecl(%s) failed", VELSHW_TOOL_SYSTEM_DUMP);
        return rc;
    }
    return 0;
}
