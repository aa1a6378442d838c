// Running the VM-cluster package's tools.
#include "velsha_vqx_internal.h"

#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>

#include <sys/wait.h>

namespace velsha::vqx {

bool Exists(const char *path) {
    return VLIBCFileExist(path) == 1;
}

int Run(const char *path, const char *arg) {
    char *argv[] = {const_cast<char *>(path), const_cast<char *>(arg), nullptr};
    VLIBC_PROC_CHILD child{path, argv, nullptr, nullptr, PROC_FORK_STD, -1};
    const int status = VLIBCProcRunWait(&child);
    if (status == VLIBC_PROC_NOT_STARTED)
        return VLIBC_ERR_FAIL(ERR_FORK_FAILED);
    // A program that never ran is told apart from one that exits with 255.
    if (status < 0 || !WIFEXITED(status))
        return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
    return WEXITSTATUS(status);
}

} // namespace velsha::vqx
