// VELSDiskIsSSD: a disk that does not rotate.
#include <velshw/disk.h>
#include <vlibc/error.h>
#include <vlibc/owners.hpp>

#include <fcntl.h>

#include "velshw_disk_internal.h"
#include "velshw_disk_sysfs_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

namespace velshw {

int DiskIsSSD(const char *szDevPath, const char *root) {
    char name[32];
    if (!DevNameFromPath(szDevPath, name, sizeof(name))) {
        VELSHW_LOG_ERR("Can't parse Node name from %s", szDevPath != nullptr ? szDevPath : "");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    char rel[4096];
    snprintf(rel, sizeof(rel), VELSHW_FMT_SYS_BLOCK_ROTATIONAL, name);
    const std::string path = UnderRoot(root, rel);
    vlibc::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        VELSHW_LOG_ERR("Can't open file %s", path.c_str());
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    }
    // A file that yields no byte leaves "0": it counts as an SSD.
    char c = '0';
    if (read(fd.get(), &c, 1) < 0) {
        VELSHW_LOG_ERR("Can't read file %s", path.c_str());
        return VLIBC_ERR_FAIL(ERR_READ_FAILED);
    }
    return c == '0' ? 1 : 0;
}

} // namespace velshw

extern "C" int VELSDiskIsSSD(const char *szDevPath) {
    return velshw::DiskIsSSD(szDevPath, "/");
}
