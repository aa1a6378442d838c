// UPDTBootBackupImages: the old boot files, copied to "velsb@ckup" on the volume before the new
// ones are installed, each under its key name.
//
// The copy is read from the file's name on the boot partition (the vendor data is "vender"
// there), so that a rollback gets every file back. A required image that cannot be backed up
// fails the backup: installing without it would leave nothing to roll back to.
#include <updt/boot_patch.h>
#include <updt/updater.h>
#include <vlibc/proc.h>

#include <string>

#include "boot_patch_internal.h"
#include "updt_log.h"
#include "updt_paths.h"

extern "C" int UPDTBootBackupImages(UPDT_BOOT_IMAGE *table, int count) {
    if (table == nullptr || count < 0)
        return -1;
    const std::string backupDir = updt::boot::Join(gUPDTVolumePath, UPDT_BOOT_BACKUP_DIR);
    if (VLIBCExecl(UPDT_TOOL_MKDIR, PROC_FORK_STD, "-p", backupDir.c_str(),
                   static_cast<const char *>(nullptr)) != 0) {
        UPDT_LOG_ERR("fail to create %s.", backupDir.c_str());
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        const UPDT_BOOT_IMAGE &e = table[i];
        if (e.present != 1)
            continue;
        const std::string source = updt::boot::Join(UPDT_PATH_BOOTMNT, e.fileName);
        const std::string target = updt::boot::Join(backupDir.c_str(), e.keyName);
        if (VLIBCExecl(UPDT_TOOL_CP, PROC_FORK_STD_NO_CHDIR, "-f", source.c_str(), target.c_str(),
                       static_cast<const char *>(nullptr)) != 0 &&
            e.required) {
            UPDT_LOG_ERR("fail to backup images. cp -f %s/%s %s/%s", UPDT_PATH_BOOTMNT, e.fileName,
                         gUPDTVolumePath, UPDT_BOOT_BACKUP_DIR);
            return -1;
        }
    }
    return 0;
}
