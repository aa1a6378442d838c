// The single tasks that an option selects instead of the full update.
#include <updt/boot_loader.h>
#include <updt/boot_patch.h>
#include <updt/extract.h>
#include <updt/info.h>
#include <updt/updater.h>
#include <updt/version.h>
#include <velshw/disk.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "road.h"
#include "updt_log.h"
#include "updt_paths.h"

namespace updt {

namespace {

// Keeps "/tmpRoot" mounted only for the life of the task.
class TmpRootMount {
  public:
    TmpRootMount() = default;
    TmpRootMount(const TmpRootMount &) = delete;
    TmpRootMount &operator=(const TmpRootMount &) = delete;
    ~TmpRootMount() { UPDTUmount(UPDT_PATH_TMPROOT); }
};

bool EnterDir(const char *dir) {
    std::memset(gUPDTUpdateDir, 0, sizeof(gUPDTUpdateDir));
    // A missing word (the directory glued to its option) enters nothing and fails.
    snprintf(gUPDTUpdateDir, sizeof(gUPDTUpdateDir), "%s", dir != nullptr ? dir : "");
    if (chdir(gUPDTUpdateDir) != 0) {
        UPDT_LOG_ERR("fail to chdir, errno = %d, %s", errno, strerror(errno));
        return false;
    }
    return true;
}

} // namespace

int RunDiskVersionCheck() {
    if (!gUPDTNetworkInstall) {
        UPDT_LOG_ERR("Bad parameters: is network install: %d", 0);
        return kExitOptionError;
    }
    TmpRootMount unmountAtEnd;
    char device[32] = "";
    if (VELSDiskSysDevicePathGet(device, sizeof(device)) != 0 || UPDTMountRoot(device) != 0) {
        UPDT_LOG_ERR("fail to mount root partition at %s", UPDT_PATH_TMPROOT);
        return kExitMountRoot;
    }
    UPDT_SYSTEM_INFO installed{};
    int err = 0;
    if (UPDTGetSystemInfo(UPDT_PATH_TMPROOT, &installed, &err) != 0)
        return kExitSuccess; // no system on the disk to compare with
    UPDT_PATCH_INFO update{};
    err = 0;
    if (UPDTGetPatchInfo(gUPDTVolumePath, &update, &err) != 0)
        return err;
    err = 0;
    if (UPDTCompareVersion(&installed, &update, gUPDTNetworkInstall, 1, &err) != 0)
        return err;
    return kExitSuccess;
}

int RunRecoverPatchCheck(const char *rootMount) {
    char patchDir[1024];
    snprintf(patchDir, sizeof(patchDir), "%s%s", rootMount, "/.vels/patch");
    if (VELSBootVerifyPatch(patchDir) != 0) {
        UPDT_LOG_ERR("fail to verify recover patch at %s", patchDir);
        return kExitOptionError;
    }
    return kExitSuccess;
}

int RunFactoryTask(const char *dir) {
    if (!EnterDir(dir))
        return kExitChdir;
    int stop = 0;
    return UPDTFactoryPartitionUpdate(&stop);
}

int RunBiosTask(const char *dir) {
    if (!EnterDir(dir))
        return kExitChdir;
    int rc = UPDTBiosUpdate();
    if (rc == -1) {
        UPDT_LOG_ERR("fail to upgrade BIOS");
        return kExitBootSide;
    }
    return rc;
}

} // namespace updt
