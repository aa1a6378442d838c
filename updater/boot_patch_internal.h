// Shared helpers of the boot-partition patch.
#pragma once

#include <string>

namespace updt::boot {

// Removes path and creates it afresh for writing, never through a link someone left there;
// the descriptor, or -1 (errno set).
int CreateWorkFile(const char *path);

// Appends to fd what "/bin/grep -i key list" prints, as "grep ... >> file" does, without a
// shell: 0 when grep exited 0 and everything was written, else the raw wait status (or -1).
int AppendGrep(const char *key, const char *list, int fd);

// The wait status a shell's caller would see for a VLIBCExecl result: the exit status in
// bits 8..15 (-1 stays -1).
inline int RawStatus(int execResult) {
    return execResult > 0 ? execResult << 8 : execResult;
}

// "dir/name".
std::string Join(const char *dir, const char *name);

} // namespace updt::boot
