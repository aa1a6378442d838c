// Pieces shared by the VM-cluster checks: the root section and the runner of the package's tools.
#pragma once

#include <sys/types.h>

namespace velsha::vqx {

// Runs its scope with effective user and group 0 and puts the caller's effective ids back at
// its end, logging each change to the authentication log. A failed change is logged and the
// scope runs with whatever ids the process has.
class RootSection {
  public:
    RootSection();
    ~RootSection();
    RootSection(const RootSection &) = delete;
    RootSection &operator=(const RootSection &) = delete;

  private:
    uid_t uid_;
    gid_t gid_;
};

// Runs path with the vector {path, arg (when not null)} and the usual fork options, and waits:
// the exit status 0 to 255, or -1 when the program could not be run at all or died by a signal.
// A program that exits with 255 is told apart from one that could not be started.
int Run(const char *path, const char *arg);

// Whether a path is a regular file (following links).
bool Exists(const char *path);

} // namespace velsha::vqx
