// UPDTMountRoot: the installed system partition at "/tmpRoot".
#include <updt/extract.h>
#include <velshw/mount_point.h>
#include <vlibc/fs.h>
#include <vlibc/proc.h>

#include <cerrno>
#include <cstring>

#include "updt_log.h"
#include "updt_paths.h"

extern "C" int UPDTMountRoot(const char *device) {
    if (device == nullptr) {
        UPDT_LOG_ERR("Bad parameters");
        return -1;
    }
    // Only a root-owned directory: a link planted there would send the mount elsewhere.
    if (VELSMountPointPrepare(UPDT_PATH_TMPROOT) != 0) {
        UPDT_LOG_ERR("fail to make directory :%s", UPDT_PATH_TMPROOT);
        return -1;
    }
    FS_INFO *info = nullptr;
    if (FSInfoGet(UPDT_PATH_TMPROOT, &info) == 1 && info != nullptr &&
        strcmp(info->szDevice, device) == 0) {
        UPDT_LOG_ERR("already mounted. dev=%s, path=%s", device, UPDT_PATH_TMPROOT);
        FSInfoFree(info);
        return 0;
    }
    if (info != nullptr)
        FSInfoFree(info);
    int ret = VLIBCExecl(UPDT_TOOL_MOUNT, PROC_FORK_STD, device, UPDT_PATH_TMPROOT,
                         static_cast<const char *>(nullptr));
    if (ret != 0)
        UPDT_LOG_ERR("mount root partition failed. devPath=%s, path=%s", device, UPDT_PATH_TMPROOT);
    return ret;
}
