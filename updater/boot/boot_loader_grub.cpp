// UPDTGrubUpdate and UPDTFactoryPartitionUpdate: the boot-loader configuration on the factory
// partition (boot partition 1), copied when the installed boot loader is older than the update's.
#include <updt/boot_loader.h>
#include <velshw/boot_lock.h>
#include <velshw/system.h>
#include <vlibc/file.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "boot_file_replace.h"
#include "execute.h"
#include "updt_boot_files.h"
#include "updt_builds.h"
#include "updt_file.h"
#include "updt_log.h"
#include "updt_paths.h"

namespace {

constexpr const char *kBootLoaderConf = "VelsBootLoader.conf";
constexpr const char *kGrubVersionFile = "GRUB_VER";
constexpr const char *kGrubVersionKey = "GRUB_VERSION";
constexpr const char *kChecksumFile = "checksum.vels";
constexpr const char *kEfiBootDir = "EFI/boot/";
constexpr int kInstalledUnknown = 9999;
constexpr int kNewUnknown = -1;
constexpr int kAttempts = 5;

using updt::Exists;
using updt::GrubVersion;

int InstalledGrubVersion() {
    if (VELSBootPartition1Mount() != 0) {
        UPDT_LOG_ERR("Failed to mount factory partition");
        return kInstalledUnknown;
    }
    char path[128];
    snprintf(path, sizeof(path), "%s/%s", VLIBC_PATH_BOOT_MOUNT, kGrubVersionFile);
    if (!Exists(path)) {
        UPDT_LOG_ERR("GRUB version file %s does not exist", path);
        if (Exists(kGrubVersionFile))
            // A failed copy shows in the read below (9999).
            (void)updt::ReplaceBootFile(kGrubVersionFile, path, updt::CopyAs::Archive);
        else
            UPDT_LOG_ERR("new GRUB version file does not exist"); // the read below fails: 9999
    }
    bool failed = false;
    int installed = GrubVersion(path, kInstalledUnknown, &failed);
    if (failed)
        UPDT_LOG_ERR("Failed to get old GRUB version");
    if (VELSBootPartition1Umount() != 0)
        UPDT_LOG_ERR("Failed to unlock factory partition");
    return installed;
}

// "/bin/grep -i VelsBootLoader.conf checksum.vels > /tmp/checksum.vels.boot1", then the copy
// of the configuration to "EFI/boot/" of the mounted factory partition.
int CopyBootLoaderWith(const char *workFile) {
    vlibc::UniqueFd fd(updt::OpenFreshFile(workFile));
    int status =
        updt::Command(UPDT_TOOL_GREP, {"-i", kBootLoaderConf, kChecksumFile}).RunTo(fd.get());
    if (status != 0) {
        UPDT_LOG_ERR("Failed to get checksum of %s, Error[%d]", kBootLoaderConf, status);
        return -1;
    }
    char dir[128];
    snprintf(dir, sizeof(dir), "%s/%s", VLIBC_PATH_BOOT_MOUNT, kEfiBootDir);
    updt::RemoveBootLeftovers(VLIBC_PATH_BOOT_MOUNT);
    updt::RemoveBootLeftovers(dir);
    const bool made = !Exists(dir);
    // A directory that could not be made fails the copy into it, which is checked.
    (void)VLIBCExecl(UPDT_TOOL_MKDIR, PROC_FORK_STD_NO_CHDIR, "-p", dir,
                     static_cast<const char *>(nullptr));
    // New directories' entries reach the disk with their parents ("EFI", then the root).
    if (made)
        for (const char *sub : {"EFI/boot", "EFI"})
            updt::Flush((std::string(VLIBC_PATH_BOOT_MOUNT) + "/" + sub).c_str());
    char target[256];
    snprintf(target, sizeof(target), "%s%s", dir, kBootLoaderConf);
    status = updt::ReplaceBootFile(kBootLoaderConf, target, updt::CopyAs::Archive);
    if (status != 0) {
        UPDT_LOG_ERR("Failed to update GRUB, Error[%d]", status);
        return -1;
    }
    return 0;
}

// The work file lives only for the copy, whatever its outcome.
int CopyBootLoader() {
    char workFile[128];
    snprintf(workFile, sizeof(workFile), "%s/%s.boot1", UPDT_PATH_TMP_DIR, kChecksumFile);
    int result = CopyBootLoaderWith(workFile);
    unlink(workFile);
    return result;
}

} // namespace

int updt::GrubVersion(const char *path, int fallback, bool *readFailed) {
    char value[64];
    *readFailed = VLIBCFileGetKeyValue(path, kGrubVersionKey, value, sizeof(value), 0) <= 0;
    if (*readFailed)
        return fallback;
    int v = atoi(value);
    return v >= 1 && v <= 99 ? v : fallback;
}

extern "C" int UPDTGrubUpdate(void) {
    if (!Exists(kBootLoaderConf)) {
        // An update without a boot-loader configuration has nothing to install: the copy could
        // only fail and fail the whole update.
        UPDT_LOG_ERR("GRUB upgrade needed file %s does not exist", kBootLoaderConf);
        return 0;
    }
    char hwVersion[32];
    if (VELSHwVersionGet(hwVersion, sizeof(hwVersion)) != 0) {
        UPDT_LOG_ERR("Failed to get HW version");
        return 0;
    }
    char build[1024];
    if (updt::RunningBuildRead(build, sizeof(build)) <= 0) {
        UPDT_LOG_ERR("Failed to get build number");
        return 0;
    }
    int installed = InstalledGrubVersion();
    if (!Exists(kGrubVersionFile)) {
        UPDT_LOG_ERR("GRUB version file does not exist");
        return -1;
    }
    bool failed = false;
    int fresh = GrubVersion(kGrubVersionFile, kNewUnknown, &failed);
    if (failed) {
        UPDT_LOG_ERR("Failed to get build number");
        return -1;
    }
    int result = 0;
    if (VELSBootPartition1Mount() != 0) {
        // Nothing is copied; the unmount below still clears what may be left at the mount
        // point, so that a retry can mount.
        UPDT_LOG_ERR("Failed to mount factory partition");
        result = -1;
    } else if (atol(build) <= updt::kLastBuildAlwaysCopyingGrub || installed < fresh) {
        result = CopyBootLoader();
    }
    if (VELSBootPartition1Umount() != 0) {
        UPDT_LOG_ERR("Failed to unlock boot partition");
        result = -1;
    }
    return result;
}

extern "C" int UPDTFactoryPartitionUpdate(int *stop) {
    if (stop == nullptr) {
        UPDT_LOG_ERR("Error parameter");
        return 21;
    }
    *stop = 0;
    int result = -1;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        result = UPDTGrubUpdate();
        if (result >= 0)
            break;
        UPDT_LOG(LOG_INFO, "failed to update factory partition, retry %d", attempt);
    }
    VELSBootPartition1Umount();
    return result;
}
