// Shared command helpers of the updater: a shell line, and the unmount of a mount point.
#include <updt/updater.h>
#include <vlibc/proc.h>

#include <cstdlib>
#include <sys/wait.h>

#include "execute.h"
#include "updt_log.h"
#include "updt_paths.h"

int updt::ExecuteResult(const char *shown, int result) {
    if (result == 0)
        return 0;
    UPDT_LOG_ERR("%s(%d): failed to execute cmd=[%s], ret = %d", "UPDTExecute", __LINE__,
                 shown != nullptr ? shown : "", result);
    return -1;
}

extern "C" int UPDTExecute(const char *command) {
    if (command == nullptr)
        return -1;
    int status = system(command);
    if (status == -1)
        return updt::ExecuteResult(command, -1);
    // A shell killed by a signal has no exit status: report the raw status, never success.
    return updt::ExecuteResult(command, WIFEXITED(status) ? WEXITSTATUS(status) : status);
}

extern "C" int UPDTUmount(const char *path) {
    if (path == nullptr)
        return -1;
    // An argument vector, not a shell line: the path is never parsed by a shell.
    return VLIBCExecl(UPDT_TOOL_UMOUNT, PROC_FORK_STD_NO_CHDIR, gUPDTNetworkInstall ? "-f" : "-R",
                      path, static_cast<const char *>(nullptr));
}
