// Paths of the boot-partition patch.
#include "boot_patch_internal.h"

namespace updt::boot {

std::string Join(const char *dir, const char *name) {
    std::string path(dir);
    path += '/';
    path += name;
    return path;
}

} // namespace updt::boot
