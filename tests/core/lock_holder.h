// Another process that holds a flock lock on a file while a test runs.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vels::test {

// Forks a child that opens `path`, takes flock(`op`) and holds it until Release() (or the
// destructor), at most `holdMs` milliseconds when that is positive. The constructor returns
// once the child holds the lock; held() says whether it got it.
class LockHolder {
  public:
    LockHolder(const std::string &path, int op, int holdMs = 0) {
        int ready[2], release[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            char ok = (fd >= 0 && flock(fd, op) == 0) ? 1 : 0;
            (void)!write(ready[1], &ok, 1);
            // Until released, or at most holdMs when that is positive.
            struct pollfd p = {release[0], POLLIN, 0};
            while (poll(&p, 1, holdMs > 0 ? holdMs : -1) < 0 && errno == EINTR) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char ok = 0;
        held_ = read(ready[0], &ok, 1) == 1 && ok == 1;
        close(ready[0]);
    }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;
    ~LockHolder() { Release(); }

    bool held() const { return held_; }

    // Ends the child and waits for it, so the lock is free on return.
    void Release() {
        if (release_ >= 0) {
            close(release_);
            release_ = -1;
        }
        if (pid_ > 0) {
            int status;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// Whether another process could take flock(op | LOCK_NB) on `path` right now.
inline bool OtherProcessCanLock(const std::string &path, int op) {
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        _exit(fd >= 0 && flock(fd, op | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace vels::test
