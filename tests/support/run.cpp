/*
 * Forks a child with its three standard descriptors on pipes, then feeds and drains them in one
 * poll loop until both outputs reach end of file, and only then reaps the child. Both public
 * functions go through the same routine and differ in the environment, input and start conditions
 * they pass. Closing the right pipe ends at the right time is what lets the loop finish.
 */
#include "support/run.h"

#include "support/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vlibc/owners.hpp>

namespace vels::test {

namespace {

struct Pipe {
    vlibc::UniqueFd readEnd, writeEnd;
    Pipe() {
        int fd[2];
        // Close-on-exec keeps the pipe ends out of the new program; the copies dup2 makes do not
        // carry the flag.
        if (pipe2(fd, O_CLOEXEC) != 0)
            ThrowErrno("pipe2");
        readEnd.reset(fd[0]);
        writeEnd.reset(fd[1]);
    }
};

} // namespace

namespace {

// In the child, just before the exec: the parent's leftovers that `start` asks for.
void ApplyStart(const Start &start) {
    if (start.ignoreSigchld)
        signal(SIGCHLD, SIG_IGN);
    if (start.ignoreSigpipe)
        signal(SIGPIPE, SIG_IGN);
    if (start.umask >= 0)
        umask(static_cast<mode_t>(start.umask));
    if (start.blockAllSignals) {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
    }
    if (start.closeStdio) {
        close(0);
        close(1);
        close(2);
    }
}

RunResult Run(const std::vector<std::string> &argv,
              const std::vector<std::pair<std::string, std::string>> &env, const std::string &input,
              const Start &start) {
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
        dup2(in.readEnd.get(), 0);
        dup2(out.writeEnd.get(), 1);
        dup2(err.writeEnd.get(), 2);
        for (const auto &[name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        // Comes after the dup2 calls, because closeStdio has to close the descriptors they set up.
        ApplyStart(start);
        char *noEnv[] = {nullptr};
        // PATH is looked up in the child's current environment, so the program is found even when
        // it is started with an empty one. The call returns only on failure.
        execvpe(args[0], args.data(), start.emptyEnv ? noEnv : environ);
        dprintf(2, "cannot run %s: %s\n", args[0], strerror(errno));
        // _exit skips the exit handlers and stdio buffers copied from the test process.
        _exit(127);
    }
    // While the parent holds a write end, reading that pipe never reports end of file.
    in.readEnd.reset();
    out.writeEnd.reset();
    err.writeEnd.reset();

    // Feed stdin and drain both outputs together, so no pipe fills up and blocks the child.
    signal(SIGPIPE, SIG_IGN);
    size_t fed = 0;
    if (input.empty())
        in.writeEnd.reset();
    char buf[4096];
    while (out.readEnd.get() >= 0 || err.readEnd.get() >= 0) {
        // poll skips negative descriptors and sets their revents to 0, so closed pipes may stay in
        // the array.
        pollfd fds[3] = {{out.readEnd.get(), POLLIN, 0},
                         {err.readEnd.get(), POLLIN, 0},
                         {in.writeEnd.get(), POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[2].revents != 0) {
            ssize_t n = write(in.writeEnd.get(), input.data() + fed, input.size() - fed);
            if (n > 0)
                fed += static_cast<size_t>(n);
            // Closing gives the child its end of input; an error, such as a child that no longer
            // reads, ends the feeding too.
            if (n < 0 || fed == input.size())
                in.writeEnd.reset();
        }
        for (int i = 0; i < 2; ++i) {
            // Any event counts, as a hangup without data must still lead to the read that returns
            // 0.
            if (fds[i].revents == 0)
                continue;
            Pipe &p = i == 0 ? out : err;
            ssize_t n = read(p.readEnd.get(), buf, sizeof(buf));
            if (n > 0)
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                p.readEnd.reset();
        }
    }
    in.writeEnd.reset();
    int ws = 0;
    while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(ws))
        result.status = WEXITSTATUS(ws);
    else if (WIFSIGNALED(ws))
        result.status = 128 + WTERMSIG(ws);
    return result;
}

} // namespace

RunResult RunProgram(const std::vector<std::string> &argv,
                     const std::vector<std::pair<std::string, std::string>> &env,
                     const std::string &input) {
    return Run(argv, env, input, Start{});
}

RunResult RunProgramFrom(const Start &start, const std::vector<std::string> &argv) {
    return Run(argv, {}, "", start);
}

} // namespace vels::test
