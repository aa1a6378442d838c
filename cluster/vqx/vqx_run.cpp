// Running the VM-cluster package's tools.
#include "velsha_vqx_internal.h"

#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velsha::vqx {

namespace {

// While alive, the child's status cannot be reaped by the kernel behind the wait.
class KeepChildWaitable {
  public:
    KeepChildWaitable() {
        struct sigaction now {};
        if (sigaction(SIGCHLD, nullptr, &now) == 0 &&
            (now.sa_handler == SIG_IGN || (now.sa_flags & SA_NOCLDWAIT))) {
            struct sigaction dfl {};
            dfl.sa_handler = SIG_DFL;
            sigemptyset(&dfl.sa_mask);
            saved_ = now;
            changed_ = sigaction(SIGCHLD, &dfl, nullptr) == 0;
        }
    }
    ~KeepChildWaitable() {
        if (changed_)
            sigaction(SIGCHLD, &saved_, nullptr);
    }
    KeepChildWaitable(const KeepChildWaitable &) = delete;
    KeepChildWaitable &operator=(const KeepChildWaitable &) = delete;

  private:
    struct sigaction saved_ {};
    bool changed_ = false;
};

} // namespace

bool Exists(const char *path) {
    return VLIBCFileExist(path) == 1;
}

int Run(const char *path, const char *arg) {
    KeepChildWaitable waitable;
    // The child reports a failed exec through a pipe that the exec itself closes: an exit
    // status of 255 then always comes from the program.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
    vlibc::UniqueFd readEnd(fds[0]);
    vlibc::UniqueFd writeEnd(fds[1]);
    const pid_t pid = VLIBCProcFork(PROC_FORK_STD);
    if (pid == 0) {
        char *argv[] = {const_cast<char *>(path), const_cast<char *>(arg), nullptr};
        execv(path, argv);
        const int err = errno;
        (void)!write(writeEnd.get(), &err, sizeof(err));
        _exit(255);
    }
    if (pid < 0)
        return VLIBC_ERR_FAIL(ERR_FORK_FAILED);
    writeEnd.reset();
    int err = 0;
    ssize_t n;
    do {
        n = read(readEnd.get(), &err, sizeof(err));
    } while (n < 0 && errno == EINTR);
    int status = 0;
    pid_t w;
    do {
        w = waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    if (n > 0 || w != pid || !WIFEXITED(status))
        return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
    return WEXITSTATUS(status);
}

} // namespace velsha::vqx
