// Pieces shared by the process helpers: keeping SIGCHLD from stealing a child's status, the wait,
// the argument vector and the child-side switch to the program's owner.
#pragma once

#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <sys/types.h>

namespace vlibc::proc {

// Code of a failed pipe or kill call (no name among the shared codes).
inline constexpr int kErrSyscallFailed = 0x8100;

// While alive, children of this process stay waitable: SA_NOCLDWAIT is cleared and an ignored
// SIGCHLD is set to its default (either would let the kernel reap the child and leave the wait
// with ECHILD, hiding its status). The caller's action is put back at the end.
class ChildWaitGuard {
  public:
    ChildWaitGuard();
    ~ChildWaitGuard();
    ChildWaitGuard(const ChildWaitGuard &) = delete;
    ChildWaitGuard &operator=(const ChildWaitGuard &) = delete;

  private:
    enum class Change { None, ClearedNoCldWait, ResetIgnored };
    Change change_ = Change::None;
    struct sigaction saved_ {};
};

// Whether the text of a /proc command line or stat file contains pattern: buf holds the n bytes
// read and a terminator after them; every NUL inside the data but the last becomes a blank, so
// the arguments read as one line.
bool ProcTextContains(char *buf, size_t n, const char *pattern);

// waitpid(pid, status, 0), repeated while it is interrupted.
pid_t WaitRetry(pid_t pid, int *status);

// {path, arg, following arguments up to the first NULL, NULL}, from calloc; NULL when out of
// memory.
char **ArgvBuild(const char *path, const char *arg, va_list ap);

// "/dev/null" onto 0, 1 and 2; skipped when it cannot be opened.
void NullStdio();

// In a child about to exec `path`: becomes the owner of the program for good (real, effective
// and saved ids), so the program can never take root back.
bool SwitchToProgramOwner(const char *path);

} // namespace vlibc::proc
