// VELSBootInitPatch: which boot files the update carries, and their sizes.
#include <updt/boot_patch.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "updt_log.h"
#include "updt_paths.h"

// Marks each table entry as carried by the update or not, and records its size. A file found under
// its name relative to the working directory is carried; otherwise the size is that of the copy
// now on the boot partition. The first error returns -1 and leaves the later entries untouched.
extern "C" int VELSBootInitPatch(UPDT_BOOT_IMAGE *table, int count) {
    if (table == nullptr || count < 0)
        return -1;
    for (int i = 0; i < count; ++i) {
        UPDT_BOOT_IMAGE &e = table[i];
        struct stat st;
        if (access(e.fileName, F_OK) == 0) {
            if (stat(e.fileName, &st) != 0) {
                syslog(LOG_ERR, "%s(%d): failed to stat file %s", "VELSBootInitPatch", __LINE__,
                       e.fileName);
                return -1;
            }
            e.present = 1;
            // st_blocks counts units of 512 bytes, so this is the disk space taken, not the
            // length: 8 blocks give 4096, even for a 1000-byte file.
            e.size = static_cast<long long>(st.st_blocks) * 512;
            continue;
        }
        e.present = 0;
        if (e.required) {
            UPDT_LOG_ERR("Lake of %s for upgrade", e.fileName);
            return -1;
        }
        char path[4096];
        snprintf(path, sizeof(path), "%s/%s", VLIBC_PATH_BOOT_MOUNT, e.fileName);
        if (stat(path, &st) == 0) {
            e.size = static_cast<long long>(st.st_blocks) * 512;
        } else if (errno == ENOENT) {
            // An optional file that is in neither place takes no space and is no error.
            e.size = 0;
        } else {
            UPDT_LOG_ERR("Failed to stat file %s", path);
            return -1;
        }
    }
    return 0;
}
