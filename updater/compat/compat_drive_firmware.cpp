// The pre-check's warning for the maker's own drives whose firmware the update's build does not
// accept, as the disk compatibility database says.
#include "updt_compat_internal.h"
#include "updt_log.h"

#include <velshw/disk_compat.h>
#include <velshw/disk_info.h>
#include <velshw/drive_bundle.h>

namespace updt::compat {

std::string DriveFirmwareWarning(const Messages &m, int patchBuild) {
    DISK_LIST *head = nullptr;
    const int n = VELSDriveBundleVelsDriveEnum(&head);
    velshw::DiskListPtr drives(head);
    if (n < 0) {
        UPDT_LOG_ERR("Fail to enum Velstrom drive");
        return "";
    }
    for (const DISK_LIST *d = drives.get(); d != nullptr; d = d->pNext)
        if (d->pDiskInfo != nullptr &&
            VELSDiskCompatibilityGetByVersion(d->pDiskInfo->szPath, patchBuild, 0, 1) != 1)
            return Paragraph(m, "fwupgrade_upgrade_vxo_warning", 1024);
    return "";
}

} // namespace updt::compat
