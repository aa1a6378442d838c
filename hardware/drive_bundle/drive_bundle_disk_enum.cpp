// VELSDriveBundleDiskEnum, VELSDriveBundleVelsDriveEnum, VELSDriveBundleSSDEnum: the maker's
// drives and bundle SSDs among the appliance's disks.
#include <velshw/disk.h>
#include <velshw/drive_bundle.h>

#include "velshw_log.h"

namespace {

constexpr int kBundleContainers =
    DISK_CONTAINER_INTERNAL | DISK_CONTAINER_EUNIT | DISK_CONTAINER_CACHE | DISK_CONTAINER_SYSD;
static_assert(kBundleContainers == 0xA3);

// Predicates answer non-zero for the nodes to drop.
int NotBundleSsd(const DISK_LIST *node) {
    const char *path = node->pDiskInfo != nullptr ? node->pDiskInfo->szPath : "";
    int r = VELSSSDIsBundleSSD(path);
    if (r < 0)
        VELSHW_LOG_ERR("Failed to check if %s is bundle ssd", path);
    return r > 0 ? 0 : 1;
}

int NotVelsDrive(const DISK_LIST *node) {
    const char *path = node->pDiskInfo != nullptr ? node->pDiskInfo->szPath : "";
    int r = VELSDiskIsVels(path);
    if (r < 0)
        VELSHW_LOG_ERR("Failed to check if %s is bundle drive", path);
    return r > 0 ? 0 : 1;
}

} // namespace

extern "C" int VELSDriveBundleDiskEnum(DISK_LIST **ppHead, int mode) {
    if (ppHead == nullptr) {
        VELSHW_LOG_ERR("Invalid input arguments");
        return -1;
    }
    DISK_ENUM_SELECTION selection = {1, kBundleContainers};
    DISK_LIST *list = nullptr;
    int n = VELSDiskInfoEnumCached(&selection, &list);
    if (n < 0) {
        VELSHW_LOG_ERR("Failed to enum all disk");
        return n;
    }
    if (n == 0 || list == nullptr) {
        VELSDiskListFree(list);
        return 0;
    }
    int kept = VELSDiskListFilter(&list, VELSDiskListIsSysdNode);
    if (kept > 0 && mode == DRIVE_BUNDLE_ENUM_SSD)
        kept = VELSDiskListFilter(&list, NotBundleSsd);
    else if (kept > 0 && mode == DRIVE_BUNDLE_ENUM_VELS)
        kept = VELSDiskListFilter(&list, NotVelsDrive);
    if (kept <= 0 || list == nullptr) {
        VELSDiskListFree(list);
        return 0;
    }
    *ppHead = list;
    return kept;
}

extern "C" int VELSDriveBundleVelsDriveEnum(DISK_LIST **ppHead) {
    return VELSDriveBundleDiskEnum(ppHead, DRIVE_BUNDLE_ENUM_VELS);
}

extern "C" int VELSDriveBundleSSDEnum(DISK_LIST **ppHead) {
    return VELSDriveBundleDiskEnum(ppHead, DRIVE_BUNDLE_ENUM_SSD);
}
