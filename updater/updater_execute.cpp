// Shared command helpers of the updater: a shell line, a tool run as an argument vector, and the
// unmount of a mount point.
#include <updt/updater.h>
#include <vlibc/error.h>
#include <vlibc/proc.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "execute.h"
#include "updt_log.h"
#include "updt_paths.h"

namespace updt {

namespace {

// The tool's exit status 0..255 (255 when it could not be run); -1 with the error recorded when
// it could not be started, was not waited for or died by a signal.
int ExitOf(int status) {
    if (status == VLIBC_PROC_NOT_RUN)
        return 255;
    if (status < 0 || !WIFEXITED(status))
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

int Command::RunWith(unsigned forkOptions, int outFd) const {
    std::vector<char *> argv;
    argv.reserve(words_.size() + 1);
    for (const std::string &w : words_)
        argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);
    VLIBC_PROC_CHILD child{argv[0], argv.data(), nullptr, nullptr, forkOptions, outFd};
    return ExitOf(VLIBCProcRunWait(&child));
}

int Command::Run(unsigned forkOptions) const {
    return RunWith(forkOptions, -1);
}

int Command::RunTo(int outFd) const {
    if (outFd < 0)
        return -1;
    // The usual preparation of a tool, except that the caller's output descriptor is kept and the
    // working directory too (relative names are the caller's).
    return RunWith(PROC_FORK_STD & ~(PROC_FORK_NULL_STDIO | PROC_FORK_CHDIR_ROOT), outFd);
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

int ShellStatus(const char *line) {
    if (line == nullptr)
        return -1;
    char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>(line),
                    nullptr};
    VLIBC_PROC_CHILD child{UPDT_TOOL_SH, argv, nullptr, nullptr, 0, -1};
    const int status = VLIBCProcRunWait(&child);
    // As system(): a shell that cannot be run reads as one that exited with 127.
    if (status == VLIBC_PROC_NOT_RUN)
        return 127 << 8;
    return status < 0 ? -1 : status;
}

} // namespace updt

extern "C" int UPDTExecute(const char *command) {
    if (command == nullptr)
        return -1;
    int status = updt::ShellStatus(command);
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
