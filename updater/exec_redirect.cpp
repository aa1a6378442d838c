// Redirected runs of a program without a shell, and fresh work files.
#include <vlibc/proc.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "exec_redirect.h"
#include "updt_paths.h"

namespace updt {

int ExecToFd(int outFd, const char *path, std::initializer_list<const char *> args) {
    if (outFd < 0 || path == nullptr)
        return -1;
    std::vector<char *> argv;
    try {
        argv.reserve(args.size() + 2);
        argv.push_back(const_cast<char *>(path));
        for (const char *a : args)
            argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    // The usual preparation of a tool, except that the caller's output descriptor is kept and the
    // working directory too (relative names are the caller's).
    const unsigned flags = PROC_FORK_STD & ~(PROC_FORK_NULL_STDIO | PROC_FORK_CHDIR_ROOT);
    pid_t pid = VLIBCProcFork(flags);
    if (pid == 0) {
        int null = open(UPDT_PATH_DEV_NULL, O_RDWR);
        if (dup2(outFd, STDOUT_FILENO) < 0)
            _exit(255);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDERR_FILENO);
            if (null > STDERR_FILENO)
                close(null);
        }
        if (outFd > STDERR_FILENO)
            close(outFd);
        execv(path, argv.data());
        _exit(255);
    }
    if (pid < 0)
        return -1;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int OpenFreshFile(const char *path) {
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    if (unlink(path) != 0 && errno != ENOENT)
        return -1;
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

} // namespace updt
