// Pipes to or from a child run by path with an argument vector, and the list of open pipes.
#include <vlibc/error.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "proc_internal.h"
#include "vlibc_log.h"
#include "vlibc_paths.h"

namespace {

struct PipeRecord {
    FILE *stream;
    int pid;
    PipeRecord *next;
};

PipeRecord *g_pipes = nullptr;
int g_pipesLock = 0;

void ListLock() {
    for (;;) {
        for (int tries = 65536; tries > 0; --tries) {
            if (__atomic_exchange_n(&g_pipesLock, 1, __ATOMIC_ACQUIRE) == 0)
                return;
        }
        sched_yield();
    }
}

void ListUnlock() {
    __atomic_store_n(&g_pipesLock, 0, __ATOMIC_RELEASE);
}

[[maybe_unused]] const int g_atforkRegistered =
    pthread_atfork(nullptr, nullptr, VLIBCProcPopenAtforkChild);

struct Mode {
    bool read = false;
    bool write = false;
    bool asOwner = false;
    bool captureOut = true;
    bool captureErr = false;
};

bool ParseMode(const char *mode, Mode *m) {
    for (const char *c = mode; *c != '\0'; ++c) {
        switch (*c) {
        case 'r':
            m->read = true;
            break;
        case 'w':
            m->write = true;
            break;
        case 'e':
            // The caller's end is always close-on-exec (see below); "e" only says so.
            break;
        case 'p':
            m->asOwner = true;
            break;
        case 'B':
            m->captureOut = true;
            m->captureErr = true;
            break;
        case 'E':
            m->captureOut = false;
            m->captureErr = true;
            break;
        default:
            return false;
        }
    }
    return m->read != m->write;
}

// Puts the child's end of the pipe on `target`, ready to be inherited by the program.
void ChildEndOnto(int fd, int target) {
    if (fd != target) {
        dup2(fd, target);
        return;
    }
    int fl = fcntl(fd, F_GETFD);
    if (fl < 0 || fcntl(fd, F_SETFD, fl & ~FD_CLOEXEC) < 0)
        VLIBC_LOG_ERR("fcntl failed, %m");
}

[[noreturn]] void RunChild(const char *path, const Mode &m, int childEnd, char *const argv[]) {
    if (m.read) {
        if (m.captureOut)
            ChildEndOnto(childEnd, STDOUT_FILENO);
        if (m.captureErr)
            ChildEndOnto(childEnd, STDERR_FILENO);
    } else {
        ChildEndOnto(childEnd, STDIN_FILENO);
    }
    // Not close-on-exec: when it lands on 0, 1 or 2 itself it must survive the exec.
    int null = open(VLIBC_PATH_DEV_NULL, O_RDWR);
    if (null >= 0) {
        if (m.write) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        } else {
            dup2(null, STDIN_FILENO);
            if (!m.captureOut)
                dup2(null, STDOUT_FILENO);
            if (!m.captureErr)
                dup2(null, STDERR_FILENO);
        }
        if (null > STDERR_FILENO)
            close(null);
    }
    for (PipeRecord *r = g_pipes; r != nullptr; r = r->next) {
        int fd = fileno(r->stream);
        if (fd > STDERR_FILENO)
            close(fd);
    }
    if (m.asOwner && !vlibc::proc::SwitchToProgramOwner(path))
        _exit(127);
    execv(path, argv);
    _exit(127);
}

} // namespace

extern "C" void VLIBCProcPopenAtforkChild(void) {
    ListUnlock();
}

extern "C" FILE *VLIBCProcPopen(const char *path, const char *mode, char *const argv[]) {
    Mode m;
    if (path == nullptr || mode == nullptr || argv == nullptr || !ParseMode(mode, &m))
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return VLIBC_ERR_FAIL_AS(vlibc::proc::kErrSyscallFailed, nullptr);
    // The caller's end stays close-on-exec whatever the mode, so that no later child of this
    // process holds it open and keeps this child from seeing the end of its input.
    vlibc::UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
    vlibc::UniqueFd &callerEnd = m.read ? readEnd : writeEnd;
    vlibc::UniqueFd &childEnd = m.read ? writeEnd : readEnd;
    vlibc::FreePtr<PipeRecord> rec(static_cast<PipeRecord *>(calloc(1, sizeof(PipeRecord))));
    if (!rec)
        return VLIBC_ERR_FAIL_AS(ERR_OUT_OF_MEMORY, nullptr);
    ListLock();
    pid_t pid = fork();
    rec->pid = pid;
    ListUnlock();
    if (pid == 0)
        RunChild(path, m, childEnd.get(), argv);
    childEnd.reset();
    if (pid < 0) {
        VLIBC_ERR_SET(ERR_FORK_FAILED);
        return nullptr;
    }
    FILE *stream = fdopen(callerEnd.get(), m.read ? "r" : "w");
    if (stream == nullptr) {
        VLIBC_ERR_SET(ERR_OPEN_FAILED);
        return nullptr;
    }
    callerEnd.release(); // the stream owns it now
    rec->stream = stream;
    ListLock();
    rec->next = g_pipes;
    g_pipes = rec.release();
    ListUnlock();
    return stream;
}

extern "C" FILE *VLIBCProcPopenl(const char *path, const char *mode, const char *arg, ...) {
    if (path == nullptr || mode == nullptr)
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, nullptr);
    va_list ap;
    va_start(ap, arg);
    vlibc::FreePtr<char *> argv(vlibc::proc::ArgvBuild(path, arg, ap));
    va_end(ap);
    if (!argv)
        return VLIBC_ERR_FAIL_AS(ERR_OUT_OF_MEMORY, nullptr);
    return VLIBCProcPopen(path, mode, argv.get());
}

extern "C" int VLIBCProcPclose(FILE *stream) {
    if (stream == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    // Set before the close: the child may end as soon as its pipe is closed.
    vlibc::proc::ChildWaitGuard guard;
    pid_t pid = -1;
    ListLock();
    for (PipeRecord **link = &g_pipes; *link != nullptr; link = &(*link)->next) {
        PipeRecord *rec = *link;
        if (rec->stream == stream) {
            fclose(stream);
            *link = rec->next;
            pid = rec->pid;
            free(rec);
            break;
        }
    }
    ListUnlock();
    if (pid < 0)
        return VLIBC_ERR_FAIL(ERR_CLOSE_FAILED);
    int status = 0;
    if (vlibc::proc::WaitRetry(pid, &status) < 0) {
        if (errno == ECHILD)
            return 0;
        return VLIBC_ERR_FAIL(ERR_CLOSE_FAILED);
    }
    // Callers read the exit status from bits 8 to 15, where a death by a signal shows as 0.
    if (!WIFEXITED(status))
        return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
    return status;
}

extern "C" char *VLIBCProcFgets(char *buf, int size, FILE *stream) {
    if (buf == nullptr || size <= 0 || stream == nullptr)
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, nullptr);
    int saved = errno;
    char *r = nullptr;
    for (int attempt = 0; attempt < 3; ++attempt) {
        errno = 0;
        r = fgets(buf, size, stream);
        if (r != nullptr || errno != EINTR)
            break;
    }
    errno = saved;
    return r;
}
