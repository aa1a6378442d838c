// UPDTBootRestoreImages: the rollback of the boot partition from "velsb@ckup".
//
// Each file the update carried gets its old copy back, or is removed when it had none; a file
// that is already absent counts as removed. The backup is kept under the key name and goes back
// to the file's name on the boot partition, replacing the new one whole as the install does.
#include <updt/boot_patch.h>
#include <updt/updater.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "boot_file_replace.h"
#include "boot_patch_internal.h"
#include "updt_log.h"
#include "updt_paths.h"

extern "C" int UPDTBootRestoreImages(UPDT_BOOT_IMAGE *table, int count) {
    if (table == nullptr || count < 0)
        return -1;
    updt::RemoveBootLeftovers(VLIBC_PATH_BOOT_MOUNT);
    int result = 0;
    for (int i = 0; i < count; ++i) {
        const UPDT_BOOT_IMAGE &e = table[i];
        if (e.present != 1) {
            UPDT_LOG_ERR("Skip restoring [%s]", e.keyName);
            continue;
        }
        UPDT_LOG_ERR("Restoring [%s]", e.keyName);
        char backup[4096];
        char boot[4096];
        snprintf(backup, sizeof(backup), "%s/%s/%s", gUPDTVolumePath, UPDT_BOOT_BACKUP_DIR,
                 e.keyName);
        snprintf(boot, sizeof(boot), "%s/%s", VLIBC_PATH_BOOT_MOUNT, e.fileName);
        int rc;
        if (access(backup, F_OK) == 0) {
            rc = updt::boot::RawStatus(updt::ReplaceBootFile(backup, boot, updt::CopyAs::Plain));
            UPDT_LOG_ERR("Copying file [%s] as [%s], result[%d]", backup, boot, rc);
        } else {
            rc = unlink(boot);
            if (rc != 0 && errno == ENOENT)
                rc = 0;
            else if (rc == 0 && !updt::FlushDir(VLIBC_PATH_BOOT_MOUNT))
                rc = -1;
            UPDT_LOG_ERR("Removing file [%s], result[%d]", boot, rc);
        }
        if (rc != 0) {
            UPDT_LOG_ERR("Restore [%s] fail, remove it from velsboot", e.keyName);
            result = -1;
        }
    }
    return result;
}
