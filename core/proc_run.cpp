// The one spawn-and-wait: a program or a function in a child prepared by the fork options,
// waited for with its status kept whatever SIGCHLD's setting.
#include <vlibc/error.h>
#include <vlibc/lock.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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

// "/dev/null" above 2 and close-on-exec, so a child keeps only the copies made of it; -1 when
// it cannot be opened (the step is then skipped, as in a forked child).
vlibc::UniqueFd OpenDevNullHigh() {
    vlibc::UniqueFd fd(open(VLIBC_PATH_DEV_NULL, O_RDWR | O_CLOEXEC));
    if (fd && fd.get() <= STDERR_FILENO)
        fd.reset(fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    return fd;
}

// Builds what the child of a forked run would do to itself, in the same order: the lock files
// closed, "/dev/null" on 0, 1 and 2 (or the caller's output on 1), every descriptor from 3
// closed, a new session, "/" as the working directory. 0, or an errno value.
int PrepareSpawn(SpawnSetup &s, const VLIBC_PROC_CHILD &c, vlibc::UniqueFd &devNull) {
    int rc = posix_spawnattr_init(&s.attr);
    if (rc != 0)
        return rc;
    s.attrReady = true;
    rc = posix_spawn_file_actions_init(&s.actions);
    if (rc != 0)
        return rc;
    s.actionsReady = true;
    if (c.flags & PROC_FORK_NEW_SESSION) {
        rc = posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSID);
        if (rc != 0)
            return rc;
    }
    if (c.flags & (PROC_FORK_RELEASE_LOCKS | PROC_FORK_CLOSE_FDS)) {
        const VLIBC_FILE_LOCK *table = VLIBCFileLockTableGet();
        for (const VLIBC_FILE_LOCK *e = table; e != nullptr && e->type != 0; ++e) {
            if (e->stream == nullptr)
                continue;
            rc = posix_spawn_file_actions_addclose(&s.actions, fileno(e->stream));
            if (rc != 0)
                return rc;
        }
    }
    if ((c.flags & PROC_FORK_NULL_STDIO) || c.outFd >= 0)
        devNull = OpenDevNullHigh();
    if (c.outFd >= 0) {
        // The output first: it may itself be 0 or 2, which "/dev/null" replaces next.
        rc = posix_spawn_file_actions_adddup2(&s.actions, c.outFd, STDOUT_FILENO);
        if (rc != 0)
            return rc;
        for (int target : {STDIN_FILENO, STDERR_FILENO}) {
            rc = devNull ? posix_spawn_file_actions_adddup2(&s.actions, devNull.get(), target) : 0;
            if (rc != 0)
                return rc;
        }
    } else {
        for (int target = STDIN_FILENO; devNull && target <= STDERR_FILENO; ++target) {
            rc = posix_spawn_file_actions_adddup2(&s.actions, devNull.get(), target);
            if (rc != 0)
                return rc;
        }
    }
    if (c.flags & PROC_FORK_CLOSE_FDS) {
        rc = posix_spawn_file_actions_addclosefrom_np(&s.actions, STDERR_FILENO + 1);
        if (rc != 0)
            return rc;
    }
    if (c.flags & PROC_FORK_CHDIR_ROOT) {
        rc = posix_spawn_file_actions_addchdir_np(&s.actions, "/");
        if (rc != 0)
            return rc;
    }
    return 0;
}

int Wait(pid_t pid) {
    int status = 0;
    if (vlibc::proc::WaitRetry(pid, &status) < 0) {
        const int err = errno;
        VLIBC_ERR_SET_ERRNO(ERR_EXEC_FAILED, err);
        errno = err;
        return VLIBC_PROC_NOT_WAITED;
    }
    return status;
}

int NotStarted(int err) {
    VLIBC_ERR_SET_ERRNO(ERR_FORK_FAILED, err);
    errno = err;
    return VLIBC_PROC_NOT_STARTED;
}

// Left to the caller to record: for most a program that cannot be run is its exit status 255.
int NotRun(int err) {
    errno = err;
    return VLIBC_PROC_NOT_RUN;
}

int SpawnWait(const VLIBC_PROC_CHILD &c) {
    SpawnSetup setup;
    vlibc::UniqueFd devNull;
    int rc = PrepareSpawn(setup, c, devNull);
    if (rc != 0)
        return NotStarted(rc);
    std::string pathEntry;
    char *pathOnly[2] = {nullptr, nullptr};
    char **envp = environ;
    if (c.flags & PROC_FORK_PATH_ONLY_ENV) {
        if (const char *value = getenv("PATH")) {
            pathEntry = std::string("PATH=") + value;
            pathOnly[0] = pathEntry.data();
        }
        envp = pathOnly;
    }
    fflush(nullptr);
    pid_t pid = 0;
    rc = posix_spawn(&pid, c.path, &setup.actions, &setup.attr, c.argv, envp);
    if (rc == EAGAIN || rc == ENOMEM)
        return NotStarted(rc);
    if (rc != 0)
        return NotRun(rc);
    return Wait(pid);
}

// In a forked child: the caller's output on 1, "/dev/null" on 0 and 2.
void OutputTo(int outFd) {
    if (dup2(outFd, STDOUT_FILENO) < 0)
        _exit(255);
    int null = open(VLIBC_PATH_DEV_NULL, O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDERR_FILENO);
        if (null > STDERR_FILENO)
            close(null);
    }
    if (outFd > STDERR_FILENO)
        close(outFd);
}

[[noreturn]] void RunInChild(const VLIBC_PROC_CHILD &c, int reportFd) {
    if (c.outFd >= 0)
        OutputTo(c.outFd);
    if (c.path == nullptr)
        _exit(c.fn(c.arg));
    if ((c.flags & PROC_EXEC_AS_OWNER) && !vlibc::proc::SwitchToProgramOwner(c.path))
        _exit(255);
    execv(c.path, c.argv);
    // Tells the parent that the program never ran, so its own exit status 255 reads apart.
    const int err = errno;
    if (reportFd >= 0)
        (void)!write(reportFd, &err, sizeof(err));
    _exit(255);
}

int ForkWait(const VLIBC_PROC_CHILD &c) {
    // A failed exec is reported through a pipe that the exec itself closes.
    vlibc::UniqueFd readEnd, writeEnd;
    if (c.path != nullptr) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) == 0) {
            readEnd.reset(fds[0]);
            writeEnd.reset(fds[1]);
        }
    }
    const bool plain = c.path == nullptr && c.flags == PROC_FORK_NULL_STDIO;
    const pid_t pid = plain ? VLIBCProcForkCloseIO() : VLIBCProcFork(c.flags & ~PROC_FORK_DETACH);
    if (pid == 0)
        RunInChild(c, writeEnd.get());
    if (pid < 0)
        return NotStarted(errno);
    writeEnd.reset();
    int err = 0;
    ssize_t n = 0;
    if (readEnd) {
        do {
            n = read(readEnd.get(), &err, sizeof(err));
        } while (n < 0 && errno == EINTR);
    }
    const int status = Wait(pid);
    if (status >= 0 && n == static_cast<ssize_t>(sizeof(err)))
        return NotRun(err);
    return status;
}

} // namespace

extern "C" int VLIBCProcRunWait(const VLIBC_PROC_CHILD *child) {
    if (child == nullptr || (child->path == nullptr && child->fn == nullptr) ||
        (child->path != nullptr && child->argv == nullptr)) {
        errno = EINVAL;
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return VLIBC_PROC_NOT_STARTED;
    }
    // Whatever the parent set up: an ignored SIGCHLD or SA_NOCLDWAIT would let the kernel reap
    // the child and leave the wait without its status.
    vlibc::proc::ChildWaitGuard guard;
    if (child->path != nullptr && CanSpawn(child->flags))
        return SpawnWait(*child);
    return ForkWait(*child);
}
