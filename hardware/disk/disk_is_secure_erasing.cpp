// VELSDiskIsSecureErasing: whether a secure erase of the disk is running, by the erasing
// processes' file of path="pid" lines.
#include <velshw/disk_info.h>
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/proc_query.h>
#include <vlibc/trusted_file.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "velshw_paths.h"

extern "C" int VELSDiskIsSecureErasing(const char *szDevPath) {
    if (szDevPath == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    char pid[32] = "";
    // The erasing processes' file lies in /tmp: only root's trusted file is believed.
    vlibc::UniqueFd file = vlibc::TrustedFileOpen(VELSHW_PATH_DISK_ERASING);
    if (!file) {
        VLIBC_ERR_SET(ERR_OPEN_FAILED);
        return 0;
    }
    if (VLIBCFileGetKeyValue(vlibc::OpenFdPath(file.get()).c_str(), szDevPath, pid, sizeof(pid),
                             0) <= 0 ||
        pid[0] == '\0')
        return 0;
    char *end = nullptr;
    errno = 0;
    long value = strtol(pid, &end, 10);
    if (errno != 0 || end == pid || *end != '\0' || value <= 0 || value > INT_MAX)
        return 0;
    return VLIBCProcIsPidAlive(static_cast<int>(value)) == 1 ? 1 : 0;
}
