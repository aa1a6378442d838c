// Waiting for children without losing their status to SIGCHLD settings.
#include "proc_internal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vlibc_paths.h"

namespace vlibc::proc {

ChildWaitGuard::ChildWaitGuard() {
    if (sigaction(SIGCHLD, nullptr, &saved_) != 0)
        return;
    struct sigaction act = saved_;
    if (!(saved_.sa_flags & SA_SIGINFO) && saved_.sa_handler == SIG_IGN) {
        act.sa_handler = SIG_DFL;
        act.sa_flags &= ~SA_NOCLDWAIT;
        if (sigaction(SIGCHLD, &act, nullptr) == 0)
            change_ = Change::ResetIgnored;
    } else if (saved_.sa_flags & SA_NOCLDWAIT) {
        act.sa_flags &= ~SA_NOCLDWAIT;
        if (sigaction(SIGCHLD, &act, nullptr) == 0)
            change_ = Change::ClearedNoCldWait;
    }
}

ChildWaitGuard::~ChildWaitGuard() {
    int saved_errno = errno;
    if (change_ == Change::ResetIgnored) {
        sigaction(SIGCHLD, &saved_, nullptr);
    } else if (change_ == Change::ClearedNoCldWait) {
        struct sigaction act {};
        if (sigaction(SIGCHLD, nullptr, &act) == 0) {
            act.sa_flags |= SA_NOCLDWAIT;
            sigaction(SIGCHLD, &act, nullptr);
        }
    }
    errno = saved_errno;
}

pid_t WaitRetry(pid_t pid, int *status) {
    pid_t r;
    do {
        r = waitpid(pid, status, 0);
    } while (r < 0 && errno == EINTR);
    return r;
}

char **ArgvBuild(const char *path, const char *arg, va_list ap) {
    size_t count = 1;
    if (arg != nullptr) {
        va_list counter;
        va_copy(counter, ap);
        count = 2;
        while (va_arg(counter, const char *) != nullptr)
            ++count;
        va_end(counter);
    }
    auto **argv = static_cast<char **>(calloc(count + 1, sizeof(char *)));
    if (argv == nullptr)
        return nullptr;
    argv[0] = const_cast<char *>(path);
    if (arg != nullptr) {
        argv[1] = const_cast<char *>(arg);
        for (size_t i = 2; i < count; ++i)
            argv[i] = const_cast<char *>(va_arg(ap, const char *));
    }
    return argv;
}

void NullStdio() {
    // Not close-on-exec: when 0, 1 or 2 was closed, this very descriptor becomes one of them.
    int fd = open(VLIBC_PATH_DEV_NULL, O_RDWR);
    if (fd < 0)
        return;
    dup2(fd, STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    if (fd > STDERR_FILENO)
        close(fd);
}

} // namespace vlibc::proc
