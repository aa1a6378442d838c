// Running a program by path with an argument vector and waiting for it.
#include <vlibc/error.h>
#include <vlibc/proc.h>

#include <vlibc/lock.h>
#include <vlibc/owners.hpp>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "proc_internal.h"
#include "vlibc_paths.h"

namespace {

// The options that posix_spawn carries out itself. Detaching and switching to the program's
// owner need a forked child of our own; so does resetting a priority that is not already 0.
constexpr unsigned int kSpawnable =
    PROC_FORK_NULL_STDIO | PROC_FORK_RELEASE_LOCKS | PROC_FORK_CLOSE_FDS | PROC_FORK_PATH_ONLY_ENV |
    PROC_FORK_CHDIR_ROOT | PROC_FORK_NEW_SESSION | PROC_FORK_RESET_PRIORITY;

bool CanSpawn(unsigned int flags) {
    if ((flags & ~kSpawnable) != 0)
        return false;
    // getpriority gives -1 both for nice -1 and on failure: only a plain 0 is taken as 0.
    return (flags & PROC_FORK_RESET_PRIORITY) == 0 || getpriority(PRIO_PROCESS, 0) == 0;
}

// posix_spawn's attribute and file-action records, destroyed with their owner.
struct SpawnSetup {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    bool attrReady = false;
    bool actionsReady = false;
    ~SpawnSetup() {
        if (actionsReady)
            posix_spawn_file_actions_destroy(&actions);
        if (attrReady)
            posix_spawnattr_destroy(&attr);
    }
};

// Builds what the child of a forked run would do to itself, in the same order: the lock files
// closed, "/dev/null" on 0, 1 and 2, every descriptor from 3 closed, a new session, "/" as the
// working directory; the environment is envp. 0, or an errno value.
int PrepareSpawn(SpawnSetup &s, unsigned int flags, vlibc::UniqueFd &devNull) {
    int rc = posix_spawnattr_init(&s.attr);
    if (rc != 0)
        return rc;
    s.attrReady = true;
    rc = posix_spawn_file_actions_init(&s.actions);
    if (rc != 0)
        return rc;
    s.actionsReady = true;
    if (flags & PROC_FORK_NEW_SESSION) {
        rc = posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSID);
        if (rc != 0)
            return rc;
    }
    if (flags & (PROC_FORK_RELEASE_LOCKS | PROC_FORK_CLOSE_FDS)) {
        const VLIBC_FILE_LOCK *table = VLIBCFileLockTableGet();
        for (const VLIBC_FILE_LOCK *e = table; e != nullptr && e->type != 0; ++e) {
            if (e->stream == nullptr)
                continue;
            rc = posix_spawn_file_actions_addclose(&s.actions, fileno(e->stream));
            if (rc != 0)
                return rc;
        }
    }
    if (flags & PROC_FORK_NULL_STDIO) {
        // Opened here, above 2 and close-on-exec, so the child keeps only its three copies.
        // Skipped when it cannot be opened, as in a forked child.
        devNull.reset(open(VLIBC_PATH_DEV_NULL, O_RDWR | O_CLOEXEC));
        if (devNull && devNull.get() <= STDERR_FILENO)
            devNull.reset(fcntl(devNull.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
        for (int target = STDIN_FILENO; devNull && target <= STDERR_FILENO; ++target) {
            rc = posix_spawn_file_actions_adddup2(&s.actions, devNull.get(), target);
            if (rc != 0)
                return rc;
        }
    }
    if (flags & PROC_FORK_CLOSE_FDS) {
        rc = posix_spawn_file_actions_addclosefrom_np(&s.actions, STDERR_FILENO + 1);
        if (rc != 0)
            return rc;
    }
    if (flags & PROC_FORK_CHDIR_ROOT) {
        rc = posix_spawn_file_actions_addchdir_np(&s.actions, "/");
        if (rc != 0)
            return rc;
    }
    return 0;
}

// Runs argv[0] = path by posix_spawn and waits for it: the exit status, 255 when the program
// could not be run (as a forked child that fails to exec), -1 when no child was started or
// the wait failed.
int SpawnWait(const char *path, unsigned int flags, char **argv) {
    SpawnSetup setup;
    vlibc::UniqueFd devNull;
    if (PrepareSpawn(setup, flags, devNull) != 0)
        return -1;
    std::string pathEntry;
    char *pathOnly[2] = {nullptr, nullptr};
    char **envp = environ;
    if (flags & PROC_FORK_PATH_ONLY_ENV) {
        if (const char *value = getenv("PATH")) {
            pathEntry = std::string("PATH=") + value;
            pathOnly[0] = pathEntry.data();
        }
        envp = pathOnly;
    }
    fflush(nullptr);
    vlibc::proc::ChildWaitGuard guard;
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path, &setup.actions, &setup.attr, argv, envp);
    if (rc == EAGAIN || rc == ENOMEM)
        return VLIBC_ERR_FAIL(ERR_FORK_FAILED);
    if (rc != 0)
        return 255;
    int status = 0;
    if (vlibc::proc::WaitRetry(pid, &status) < 0)
        return errno == ECHILD ? 0 : -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ForkWait(const char *path, unsigned int flags, const char *arg, va_list ap) {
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
    return result;
}

int ExeclV(const char *path, unsigned int flags, const char *arg, va_list ap) {
    int result;
    if (path != nullptr && CanSpawn(flags)) {
        try {
            vlibc::FreePtr<char *> argv(vlibc::proc::ArgvBuild(path, arg, ap));
            result = argv ? SpawnWait(path, flags, argv.get()) : -1;
        } catch (const std::bad_alloc &) {
            result = -1;
        }
    } else {
        result = ForkWait(path, flags, arg, ap);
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
    if (vlibc::proc::WaitRetry(pid, &status) < 0 || !WIFEXITED(status))
        return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
    return WEXITSTATUS(status);
}
