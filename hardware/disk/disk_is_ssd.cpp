// VELSDiskIsSSD: a disk that does not rotate.
#include <velshw/disk.h>
#include <vlibc/error.h>
#include <vlibc/owners.hpp>

#include <fcntl.h>

#include "velshw_disk_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

extern "C" int VELSDiskIsSSD(const char *szDevPath) {
    char name[32];
    if (!velshw::DevNameFromPath(szDevPath, name, sizeof(name))) {
        VELSHW_LOG_ERR("Can't parse Node name from %s", szDevPath != nullptr ? szDevPath : "");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    char path[4096];
    snprintf(path, sizeof(path), VELSHW_FMT_SYS_BLOCK_ROTATIONAL, name);
    vlibc::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        VELSHW_LOG_ERR("Can't open file %s", path);
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    }
    // A file that yields no byte leaves "0": it counts as an SSD.
    char c = '0';
    if (read(fd.get(), &c, 1) < 0) {
        VELSHW_LOG_ERR("Can't read file %s", path);
        return VLIBC_ERR_FAIL(ERR_READ_FAILED);
    }
    return c == '0' ? 1 : 0;
}
