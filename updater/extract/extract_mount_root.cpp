// UPDTMountRoot: the installed system partition at "/tmpRoot".
#include <updt/extract.h>
#include <velshw/mount_point.h>
#include <vlibc/fs.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>

#include "updt_log.h"
#include "updt_paths.h"

namespace {

constexpr int kStaleMountsMax = 8;

} // namespace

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
    // What another device has mounted at "/tmpRoot" was left by an earlier run that ended
    // without unmounting (killed): the new mount would only stack on it, and the unmount at the
    // end would uncover it again. Taken down, said so; a mount whose device is unknown stays.
    for (int i = 0; i < kStaleMountsMax && VELSMountPointMounted(UPDT_PATH_TMPROOT) == 1; ++i) {
        vlibc::FsInfoPtr info;
        const int found = FSInfoGet(UPDT_PATH_TMPROOT, vlibc::InOut(info));
        if (found != 1 || !info)
            break;
        const std::string mounted = info->szDevice;
        info.reset();
        if (mounted == device) {
            UPDT_LOG_ERR("already mounted. dev=%s, path=%s", device, UPDT_PATH_TMPROOT);
            return 0;
        }
        UPDT_LOG_ERR("stale mount at %s (dev=%s), unmounting it", UPDT_PATH_TMPROOT,
                     mounted.c_str());
        if (umount2(UPDT_PATH_TMPROOT, 0) != 0 && umount2(UPDT_PATH_TMPROOT, MNT_DETACH) != 0)
            break;
    }
    int ret = VLIBCExecl(UPDT_TOOL_MOUNT, PROC_FORK_STD, device, UPDT_PATH_TMPROOT,
                         static_cast<const char *>(nullptr));
    if (ret != 0)
        UPDT_LOG_ERR("mount root partition failed. devPath=%s, path=%s", device, UPDT_PATH_TMPROOT);
    return ret;
}
