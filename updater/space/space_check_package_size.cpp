// The checks before anything is written: does the update fit, and may this unit take it.
#include "extramsg.h"
#include "space_internal.h"
#include "updt_builds.h"
#include "updt_list.h"
#include "updt_log.h"
#include "updt_paths.h"

#include <updt/extract.h>
#include <updt/info.h>
#include <updt/space.h>
#include <updt/updater.h>
#include <updt/version.h>
#include <velshw/disk.h>
#include <vlibc/fs.h>
#include <vlibc/list.h>
#include <vlibc/volume.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

const char *UpdateDir() {
    return gUPDTUpdateDir[0] != '\0' ? gUPDTUpdateDir : ".";
}

// Network install: the update must also suit the system already on the disk, if there is one.
int CheckDiskSystem(int networkInstall, const UPDT_PATCH_INFO *pkg) {
    char device[32] = "";
    int rc = 0;
    if (VELSDiskSysDevicePathGet(device, sizeof(device)) < 0 || UPDTMountRoot(device) != 0) {
        UPDT_LOG_ERR("fail to mount root partition at %s", UPDT_PATH_TMPROOT);
        rc = UPDT_ERR_MOUNT_ROOT;
    } else {
        UPDT_SYSTEM_INFO disk{};
        int err = -1;
        if (UPDTGetSystemInfo(UPDT_PATH_TMPROOT, &disk, &err) == 0 &&
            UPDTCompareVersion(&disk, pkg, networkInstall, 1, &err) != 0)
            rc = err;
    }
    UPDTUmount(UPDT_PATH_TMPROOT);
    return rc;
}

} // namespace

namespace updt {

// The extraction needs twice the package size free on one internal volume.
int CheckVolumeSpace(uint64_t neededKB) {
    vlibc::SzListPtr list(VLIBCSzListAlloc(1024));
    VLIB_FS_FILTER filter{"/volume", FS_FILTER_RW};
    if (!list ||
        Filled(list, [&filter](VLIBSZLIST **l) { return VLIBFSPathEnum(&filter, l); }) != 0) {
        UPDT_LOG_ERR("Failed to enumerate file system path, errno=%d \n", errno);
        return UPDT_ERR_NO_SPACE;
    }
    // Twice the size, saturating: a huge size in an update must not wrap into a small one.
    const uint64_t wanted = neededKB > UINT64_MAX / 2 ? UINT64_MAX : neededKB * 2;
    // The counts in the log describe the whole list, also when an earlier volume has room.
    const int count = list->count;
    std::vector<const char *> internalDirs;
    try {
        internalDirs.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc &) {
        UPDT_LOG_ERR("out of memory");
        return UPDT_ERR_NO_SPACE;
    }
    for (int i = 0; i < count; ++i) {
        const char *dir = VLIBCSzListGet(list.get(), i);
        int num = 0, kind = 0;
        if (dir != nullptr && VLIBVolumePathParse(dir, &num, &kind) == 1 &&
            kind == VOLUME_KIND_INTERNAL)
            internalDirs.push_back(dir);
    }
    const int internal = static_cast<int>(internalDirs.size());
    const int external = count - internal;
    bool fits = false;
    for (const char *dir : internalDirs) {
        if (VLIBFSGetAvailSize(dir) / 1024 > wanted) {
            fits = true;
            break;
        }
    }
    list.reset();
    if (fits || internal == 0) {
        if (fits && external > 0)
            UPDT_LOG_ERR("[%s] Find [%d] internal volume, external volume count= [%d]",
                         "CheckPackageSize", count, external);
        UPDT_LOG_ERR("%s, err=%d", "CheckPackageSize", 0);
        return 0;
    }
    UPDT_LOG_ERR("[%s] Find [%d] internal volume, external volume count= [%d]", "CheckPackageSize",
                 count, external);
    // Whole megabytes, shown as a double.
    const uint64_t wantedMB = wanted / 1024 + 1;
    char msg[256];
    snprintf(msg, sizeof(msg),
             "Insufficient capacity for update. Please make sure the volume has at least %.2f MB "
             "available.",
             static_cast<double>(wantedMB));
    updt::WriteExtraMsg(msg);
    UPDT_LOG_ERR("%s, err=%d", "CheckPackageSize", -1);
    return UPDT_ERR_NO_SPACE;
}

} // namespace updt

extern "C" int CheckPackageSize(int networkInstall, UPDT_PATCH_INFO *pPackage) {
    if (pPackage == nullptr) {
        UPDT_LOG_ERR("bad parameters");
        return -1;
    }
    memset(pPackage, 0, sizeof(*pPackage));
    // The readers leave the error number alone only on bad arguments: never report success then.
    int err = -1;
    if (UPDTGetPatchInfo(UpdateDir(), pPackage, &err) != 0)
        return err;

    if (!UPDTSysPartitionHasRoom(pPackage->extractsize)) {
        updt::WriteExtraMsg(
            "System volume is insufficient to extract upgrade patch, please backup all "
            "files and restore to factory default.");
        return UPDT_ERR_NO_SPACE;
    }

    UPDT_SYSTEM_INFO running{};
    err = -1;
    if (UPDTGetSystemInfo("/", &running, &err) != 0)
        return err;
    err = -1;
    if (UPDTCompareVersion(&running, pPackage, networkInstall, 0, &err) != 0)
        return err;

    if (strncmp(running.unique, pPackage->unique, sizeof(running.unique)) != 0) {
        UPDT_LOG_ERR("Org Unique = [%s], New Unique=[%s]", running.unique, pPackage->unique);
        return UPDT_ERR_OTHER_UNIT;
    }

    if (running.buildnumber <= updt::kLastBuildExtractingOnVolume) {
        int rc = updt::CheckVolumeSpace(pPackage->packageextractsize);
        if (rc != 0)
            return rc;
    }

    if (networkInstall != 0) {
        int rc = CheckDiskSystem(networkInstall, pPackage);
        if (rc != 0)
            return rc;
    }
    return 0;
}
