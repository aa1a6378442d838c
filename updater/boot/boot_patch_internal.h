// Shared helpers of the boot-partition patch.
#pragma once

#include <string>

namespace updt::boot {

// The wait status a shell's caller would see for a VLIBCExecl result: the exit status in
// bits 8..15 (-1 stays -1).
inline int RawStatus(int execResult) {
    return execResult > 0 ? execResult << 8 : execResult;
}

// "dir/name".
std::string Join(const char *dir, const char *name);

} // namespace updt::boot
