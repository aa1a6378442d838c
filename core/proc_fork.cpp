// Fork with the options that prepare the child for running a tool.
#include <vlibc/error.h>
#include <vlibc/proc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "proc_internal.h"
#include "vlibc_log.h"

namespace {

void KeepOnlyPath() {
    // A plain string and flag rather than an optional string: GCC 12 with the sanitizers
    // reports the optional's string as maybe uninitialized.
    const char *path = getenv("PATH");
    const bool hadPath = path != nullptr;
    const std::string saved = hadPath ? path : "";
    clearenv();
    if (hadPath)
        setenv("PATH", saved.c_str(), 1);
}

void CloseFrom3() {
    long limit = sysconf(_SC_OPEN_MAX);
    if (limit <= 3)
        return;
#ifdef SYS_close_range
    if (syscall(SYS_close_range, 3u, static_cast<unsigned>(limit - 1), 0u) == 0)
        return;
#endif
    for (long fd = 3; fd < limit; ++fd)
        close(static_cast<int>(fd));
}

// The child's steps, in their fixed order. Returns only in the process that goes on.
void PrepareChild(unsigned int flags) {
    if (flags & PROC_FORK_RESET_PRIORITY)
        setpriority(PRIO_PROCESS, 0, 0);
    if (flags & PROC_FORK_PATH_ONLY_ENV)
        KeepOnlyPath();
    if (flags & (PROC_FORK_RELEASE_LOCKS | PROC_FORK_CLOSE_FDS))
        VLIBCFileLockCloseAll();
    if (flags & PROC_FORK_NULL_STDIO)
        vlibc::proc::NullStdio();
    if (flags & PROC_FORK_CLOSE_FDS)
        CloseFrom3();
    if (flags & PROC_FORK_DETACH) {
        pid_t pid = fork();
        if (pid < 0) {
            VLIBC_LOG_ERR("Failed to fork(). errno=[%d/%m]", errno);
            _exit(255);
        }
        if (pid > 0)
            _exit(0);
        usleep(1);
    }
    if (flags & PROC_FORK_NEW_SESSION)
        setsid();
    if (flags & PROC_FORK_CHDIR_ROOT) {
        [[maybe_unused]] int ignored = chdir("/");
    }
}

} // namespace

extern "C" int VLIBCProcFork(unsigned int flags) {
    fflush(nullptr);
    // The intermediate process of a detached fork reports through its status, so keep it.
    std::optional<vlibc::proc::ChildWaitGuard> guard;
    if (flags & PROC_FORK_DETACH)
        guard.emplace();
    pid_t pid = fork();
    if (pid < 0)
        return VLIBC_ERR_FAIL(ERR_FORK_FAILED);
    if (pid == 0) {
        PrepareChild(flags);
        return 0;
    }
    if (!(flags & PROC_FORK_DETACH))
        return pid;
    int status = 0;
    if (vlibc::proc::WaitRetry(pid, &status) < 0) {
        if (errno == ECHILD)
            return 1;
        return VLIBC_ERR_FAIL(ERR_FORK_FAILED);
    }
    // An intermediate process ended by a signal never confirmed the second fork.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return VLIBC_ERR_FAIL(ERR_FORK_FAILED);
    return 1;
}

extern "C" int VLIBCProcForkCloseIO(void) {
    pid_t pid = fork();
    if (pid < 0) {
        VLIBC_LOG_ERR("fork error, errno=%m");
        return -1;
    }
    if (pid == 0)
        vlibc::proc::NullStdio();
    return pid;
}
