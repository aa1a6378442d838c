// Pieces shared by the VM-cluster checks: the runner of the package's tools.
#pragma once

#include <sys/types.h>

namespace velsha::vqx {

// Runs path with the vector {path, arg (when not null)} and the usual fork options, and waits:
// the exit status 0 to 255, or -1 when the program could not be run at all or died by a signal.
// A program that exits with 255 is told apart from one that could not be started.
[[nodiscard]] int Run(const char *path, const char *arg);

// Whether a path is a regular file (following links).
bool Exists(const char *path);

} // namespace velsha::vqx
