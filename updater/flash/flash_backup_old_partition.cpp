// UPDTBackupOldPartition: every flash partition copied into "b@ckup" of the update directory.
#include <updt/boot_loader.h>
#include <updt/flash.h>
#include <updt/progress.h>
#include <updt/updater.h>
#include <vlibc/proc.h>

#include <cstdio>
#include <string>

#include "execute.h"
#include "updt_flash_internal.h"
#include "updt_log.h"
#include "updt_paths.h"

extern "C" int UPDTBackupOldPartition(const UPDT_FIS_ENTRY *entries, int count) {
    namespace fl = updt::flash;
    if (entries == nullptr || count <= 0) {
        UPDT_FLASH_LOG("parameter error ");
        return -1;
    }
    // Names from the flash become file names: each must be one path component.
    for (int i = 0; i < count; ++i) {
        if (!fl::NameUsable(entries[i].name, sizeof(entries[i].name))) {
            UPDT_FLASH_LOG("parameter error ");
            return -1;
        }
    }
    const std::string dir = std::string(gUPDTUpdateDir) + "/" UPDT_FLASH_BACKUP_DIR;
    const std::string shown = "/bin/rm -rf " + dir + "; /bin/mkdir -p " + dir;
    syslog(LOG_ERR, "szCmd=[%s]", shown.c_str());
    int rc = VLIBCExecl(UPDT_TOOL_RM, PROC_FORK_STD_NO_CHDIR, "-rf", dir.c_str(),
                        static_cast<const char *>(nullptr));
    if (rc == 0)
        rc = VLIBCExecl(UPDT_TOOL_MKDIR, PROC_FORK_STD_NO_CHDIR, "-p", dir.c_str(),
                        static_cast<const char *>(nullptr));
    if (updt::ExecuteResult(shown.c_str(), rc) != 0)
        return -1;
    for (int i = 0; i < count; ++i) {
        const char *device = SzUPDTGetDeviceByName(entries[i].name);
        if (device == nullptr) {
            UPDT_FLASH_LOG("fail to get device path");
            return -1;
        }
        const std::string backup = fl::BackupFile(entries[i].name);
        const std::string command =
            std::string("/bin/dd if=\"") + device + "\" of=\"" + backup + "\" bs=16384";
        UPDT_FLASH_LOG("command=[%s]", command.c_str());
        if (fl::Dd(device, backup, command) != 0)
            return -1;
        UPDTSetProgress('P', 30 + 5 * i);
    }
    return 0;
}
