// Shared command helpers of the updater: a shell line, a tool run as an argument vector, and the
// unmount of a mount point.
#include <updt/updater.h>
#include <vlibc/error.h>
#include <vlibc/proc.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "execute.h"
#include "updt_log.h"
#include "updt_paths.h"

namespace updt {

namespace {

int WaitFor(pid_t pid) {
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0 || !WIFEXITED(status))
        return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
    return WEXITSTATUS(status);
}

} // namespace

Command::Command(const char *tool, std::initializer_list<std::string_view> args) {
    words_.reserve(args.size() + 1);
    words_.emplace_back(tool != nullptr ? tool : "");
    text_ = words_.back();
    for (std::string_view a : args) {
        words_.emplace_back(a);
        text_ += ' ';
        text_ += a;
    }
}

int Command::Run(unsigned forkOptions) const {
    std::vector<char *> argv;
    argv.reserve(words_.size() + 1);
    for (const std::string &w : words_)
        argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);
    pid_t pid = VLIBCProcFork(forkOptions);
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(255);
    }
    return pid < 0 ? VLIBC_ERR_FAIL(ERR_EXEC_FAILED) : WaitFor(pid);
}

int Command::RunTo(int outFd) const {
    if (outFd < 0)
        return -1;
    std::vector<char *> argv;
    argv.reserve(words_.size() + 1);
    for (const std::string &w : words_)
        argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);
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
        execv(argv[0], argv.data());
        _exit(255);
    }
    return pid < 0 ? VLIBC_ERR_FAIL(ERR_EXEC_FAILED) : WaitFor(pid);
}

int Command::Execute(unsigned forkOptions) const {
    return ExecuteResult(text_.c_str(), Run(forkOptions));
}

int ExecuteResult(const char *shown, int result) {
    if (result == 0)
        return 0;
    UPDT_LOG_ERR("%s(%d): failed to execute cmd=[%s], ret = %d", "UPDTExecute", __LINE__,
                 shown != nullptr ? shown : "", result);
    return -1;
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

extern "C" int UPDTExecute(const char *command) {
    if (command == nullptr)
        return -1;
    int status = system(command);
    if (status == -1)
        return updt::ExecuteResult(command, -1);
    // A shell killed by a signal has no exit status: report the raw status, never success.
    return updt::ExecuteResult(command, WIFEXITED(status) ? WEXITSTATUS(status) : status);
}

extern "C" int UPDTUmount(const char *path) {
    if (path == nullptr)
        return -1;
    // An argument vector, not a shell line: the path is never parsed by a shell.
    return updt::Command(UPDT_TOOL_UMOUNT, {gUPDTNetworkInstall ? "-f" : "-R", path}).Run();
}
