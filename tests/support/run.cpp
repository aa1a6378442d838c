#include "support/run.h"

#include "support/files.h"

#include <vlibc/unique_fd.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vels::test {

namespace {

// Both ends of a pipe; an end that is done with is closed by resetting it.
struct Pipe {
    vlibc::UniqueFd read, write;
    Pipe() {
        int fd[2];
        if (pipe2(fd, O_CLOEXEC) != 0)
            ThrowErrno("pipe2");
        read.reset(fd[0]);
        write.reset(fd[1]);
    }
};

} // namespace

RunResult RunProgram(const std::vector<std::string> &argv,
                     const std::vector<std::pair<std::string, std::string>> &env,
                     const std::string &input) {
    RunResult result;
    if (argv.empty())
        return result;
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    Pipe in, out, err;
    pid_t pid = fork();
    if (pid < 0)
        ThrowErrno("fork");
    if (pid == 0) {
        dup2(in.read.get(), 0);
        dup2(out.write.get(), 1);
        dup2(err.write.get(), 2);
        for (const auto &[name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        execvp(args[0], args.data());
        dprintf(2, "cannot run %s: %s\n", args[0], strerror(errno));
        _exit(127);
    }
    in.read.reset();
    out.write.reset();
    err.write.reset();

    // Feed stdin and drain both outputs together, so no pipe fills up and blocks the child.
    signal(SIGPIPE, SIG_IGN);
    size_t fed = 0;
    if (input.empty())
        in.write.reset();
    char buf[4096];
    while (out.read || err.read) {
        pollfd fds[3] = {
            {out.read.get(), POLLIN, 0}, {err.read.get(), POLLIN, 0}, {in.write.get(), POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[2].revents != 0) {
            ssize_t n = write(in.write.get(), input.data() + fed, input.size() - fed);
            if (n > 0)
                fed += static_cast<size_t>(n);
            if (n < 0 || fed == input.size())
                in.write.reset();
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0)
                continue;
            Pipe &p = i == 0 ? out : err;
            ssize_t n = read(p.read.get(), buf, sizeof(buf));
            if (n > 0)
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                p.read.reset();
        }
    }
    in.write.reset();
    int ws = 0;
    while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(ws))
        result.status = WEXITSTATUS(ws);
    else if (WIFSIGNALED(ws))
        result.status = 128 + WTERMSIG(ws);
    return result;
}

} // namespace vels::test
