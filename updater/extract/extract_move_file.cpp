// UPDTMoveFile: one file moved with "/bin/mv -f".
#include <updt/extract.h>
#include <vlibc/proc.h>

#include "updt_log.h"
#include "updt_paths.h"

extern "C" int UPDTMoveFile(const char *source, const char *destination) {
    if (source == nullptr || destination == nullptr) {
        UPDT_LOG_ERR("Bad parameters");
        return -1;
    }
    if (VLIBCExecl(UPDT_TOOL_MV, PROC_FORK_STD, "-f", source, destination,
                   static_cast<const char *>(nullptr)) != 0) {
        UPDT_LOG_ERR("mv %s %s failed\n", source, destination);
        return -1;
    }
    return 0;
}
