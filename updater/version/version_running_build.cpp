// RunningBuildRead: the running system's build number, as text.
#include <vlibc/file.h>

#include "updt_builds.h"
#include "updt_paths.h"

namespace updt {

int RunningBuildRead(char *build, size_t size) {
    return VLIBCFileGetKeyValue(VLIBC_PATH_VERSION, "buildnumber", build, static_cast<int>(size),
                                0);
}

} // namespace updt
