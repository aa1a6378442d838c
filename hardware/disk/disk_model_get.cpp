// VELSDiskModelGet: the model string of a disk from sysfs.
#include <velshw/disk.h>
#include <vlibc/error.h>
#include <vlibc/str.h>

#include <cstring>

#include "velshw_disk_internal.h"
#include "velshw_disk_sysfs_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

namespace velshw {

int DiskModelGet(const char *szDisk, char *szModel, int cbModel, const char *root) {
    if (szDisk == nullptr || szModel == nullptr || cbModel <= 0) {
        VELSHW_LOG_ERR("Bad parameters.");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    memset(szModel, 0, static_cast<size_t>(cbModel));
    char rel[4096];
    snprintf(rel, sizeof(rel), VELSHW_FMT_SYS_BLOCK_MODEL, LastComponent(szDisk));
    const std::string path = UnderRoot(root, rel);
    FILE *stream = fopen(path.c_str(), "re");
    if (stream == nullptr) {
        VELSHW_LOG_ERR("Failed to open %s", path.c_str());
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    }
    char *got = fgets(szModel, cbModel, stream);
    fclose(stream);
    if (got == nullptr) {
        szModel[0] = '\0';
        VELSHW_LOG_ERR("Failed get disk model");
        return VLIBC_ERR_FAIL(ERR_READ_FAILED);
    }
    szModel[strcspn(szModel, "\n")] = '\0';
    if (VLIBCStrTrimSpace(szModel, szModel) <= 0)
        VELSHW_LOG_ERR("Failed to trim model %s.", szModel);
    return 0;
}

} // namespace velshw

extern "C" int VELSDiskModelGet(const char *szDisk, char *szModel, int cbModel) {
    return velshw::DiskModelGet(szDisk, szModel, cbModel, "/");
}
