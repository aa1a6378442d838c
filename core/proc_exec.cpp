// Running a program by path with an argument vector and waiting for it.
#include <vlibc/error.h>
#include <vlibc/proc.h>

#include <vlibc/owners.hpp>

#include <cerrno>
#include <cstdarg>
#include <new>
#include <sys/wait.h>
#include <unistd.h>

#include "proc_internal.h"

namespace {

// The exit status 0..255 (255 when the program could not be run); -1 when no child was
// started, the wait failed or the child died by a signal; 0 when it was reaped elsewhere.
int ExitOf(int status) {
    if (status == VLIBC_PROC_NOT_RUN)
        return 255;
    if (status == VLIBC_PROC_NOT_WAITED)
        return errno == ECHILD ? 0 : -1;
    if (status < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int ExeclV(const char *path, unsigned int flags, const char *arg, va_list ap) {
    // No program to run reads as one that could not be run.
    int result = path == nullptr ? 255 : -1;
    if (path != nullptr) {
        try {
            vlibc::FreePtr<char *> argv(vlibc::proc::ArgvBuild(path, arg, ap));
            if (argv) {
                VLIBC_PROC_CHILD child{path, argv.get(), nullptr, nullptr, flags, -1};
                result = ExitOf(VLIBCProcRunWait(&child));
            }
        } catch (const std::bad_alloc &) {
            result = -1;
        }
    }
    if (result == -1)
        VLIBC_ERR_SET(ERR_EXEC_FAILED);
    return result;
}

} // namespace

extern "C" int VLIBCExecl(const char *path, unsigned int flags, const char *arg, ...) {
    va_list ap;
    va_start(ap, arg);
    int r = ExeclV(path, flags, arg, ap);
    va_end(ap);
    return r;
}

extern "C" int VLIBCExeclStd(const char *path, const char *arg, ...) {
    va_list ap;
    va_start(ap, arg);
    int r = ExeclV(path, PROC_FORK_STD, arg, ap);
    va_end(ap);
    return r;
}

extern "C" int VLIBCExec(const char *path, char *const argv[], bool wait) {
    if (!wait) {
        int r = VLIBCProcFork(PROC_FORK_NULL_STDIO | PROC_FORK_DETACH);
        if (r == 0) {
            execv(path, argv);
            _exit(255);
        }
        return r < 0 ? -1 : 0;
    }
    if (path == nullptr)
        return 255;
    VLIBC_PROC_CHILD child{path, argv, nullptr, nullptr, PROC_FORK_NULL_STDIO, -1};
    const int status = VLIBCProcRunWait(&child);
    if (status == VLIBC_PROC_NOT_STARTED)
        return -1;
    if (status == VLIBC_PROC_NOT_RUN)
        return 255;
    if (status < 0 || !WIFEXITED(status))
        return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
    return WEXITSTATUS(status);
}
