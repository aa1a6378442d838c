// Running a program by path with an argument vector and waiting for it.
#include <vlibc/error.h>
#include <vlibc/proc.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "proc_internal.h"

namespace {

int ExeclV(const char *path, unsigned int flags, const char *arg, va_list ap) {
    int result;
    {
        vlibc::proc::ChildWaitGuard guard;
        pid_t pid = VLIBCProcFork(flags);
        if (pid == 0) {
            char **argv = vlibc::proc::ArgvBuild(path, arg, ap);
            if (argv == nullptr)
                _exit(255);
            if ((flags & PROC_EXEC_AS_OWNER) && !vlibc::proc::SwitchToProgramOwner(path)) {
                free(argv);
                _exit(255);
            }
            execv(path, argv);
            free(argv);
            _exit(255);
        }
        if (pid < 0) {
            result = -1;
        } else {
            int status = 0;
            if (vlibc::proc::WaitRetry(pid, &status) < 0)
                result = errno == ECHILD ? 0 : -1;
            else if (!WIFEXITED(status))
                result = -1;
            else
                result = WEXITSTATUS(status);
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
    vlibc::proc::ChildWaitGuard guard;
    pid_t pid = VLIBCProcFork(PROC_FORK_NULL_STDIO);
    if (pid == 0) {
        execv(path, argv);
        _exit(255);
    }
    if (pid < 0)
        return -1;
    int status = 0;
    if (vlibc::proc::WaitRetry(pid, &status) < 0 || !WIFEXITED(status)) {
        VLIBC_ERR_SET(ERR_EXEC_FAILED);
        return -1;
    }
    return WEXITSTATUS(status);
}
