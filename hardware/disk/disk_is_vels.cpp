// VELSDiskIsVels and VELSDiskIsMaskSerial: the maker's own disks and their masked serials.
#include <velshw/disk.h>
#include <velshw/disk_action.h>
#include <velshw/disk_cache.h>
#include <vlibc/lock.h>
#include <vlibc/proc.h>

#include "velshw_disk_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

namespace {

constexpr const char *kMaskSerial = "mask_serial";

} // namespace

extern "C" int VELSDiskIsVels(const char *szDevPath) {
    if (szDevPath == nullptr)
        return -1;
    return VELSDiskActionVendorMatch(szDevPath, "Velstrom") == 1 ? 1 : 0;
}

extern "C" int VELSDiskIsMaskSerial(const char *szDevPath) {
    if (szDevPath == nullptr)
        return 0;
    int value = 0;
    if (VELSDiskCacheIntGet(szDevPath, kMaskSerial, &value) == 0)
        return value == 1 ? 1 : 0;
    if (VELSDiskIsSSD(szDevPath) != 0 || VELSDiskIsVels(szDevPath) != 1)
        return 0;
    VELSHW_LOG_ERR("Failed to get %s status of %s, retry it", kMaskSerial, szDevPath);
    char name[32];
    if (!velshw::DevNameFromPath(szDevPath, name, sizeof(name)))
        return 0;
    char lockPath[4096];
    snprintf(lockPath, sizeof(lockPath), VELSHW_FMT_DISK_LOCK, name, kMaskSerial);
    int fd = -1;
    bool locked = VLIBCFileLockTimeByFile(lockPath, 1, 3, &fd) == 1;
    if (locked && VELSDiskCacheIntGet(szDevPath, kMaskSerial, &value) != 0) {
        if (VLIBCExeclStd(VELSHW_TOOL_VELSSTORAGE, "--reset-disk-attr", name, "serial-mask",
                          static_cast<const char *>(nullptr)) != 0)
            VELSHW_LOG_ERR("Failed to re-set %s status of %s", kMaskSerial, szDevPath);
    }
    int answer = 0;
    if (VELSDiskCacheIntGet(szDevPath, kMaskSerial, &value) == 0)
        answer = value == 1 ? 1 : 0;
    else
        VELSHW_LOG_ERR("Failed to re-get %s status of %s", kMaskSerial, szDevPath);
    if (fd >= 0)
        VLIBCFileUnlockByFile(fd);
    return answer;
}
