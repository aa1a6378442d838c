// Mounting the boot partitions at "/tmp/bootmnt" (or "/boot/efi") under the boot lock.
#include <velshw/boot_lock.h>
#include <velshw/mount_point.h>
#include <vlibc/conf.h>
#include <vlibc/error.h>
#include <vlibc/proc.h>

#include <cerrno>
#include <cstdio>
#include <sys/mount.h>
#include <syslog.h>

#include "boot/boot_internal.h"
#include "velshw_paths.h"

namespace {

constexpr size_t kDevicePathSize = 4096;

constexpr int kStaleMountsMax = 8;

// Every mounter of the boot device takes the boot lock first, so what is mounted at the mount
// point when this process has just taken the lock was left by a holder that ended without
// unmounting (killed): it is taken down, else the mount below would fail as busy for ever.
void DropStaleMounts(const char *mountPoint) {
    for (int i = 0; i < kStaleMountsMax && VELSMountPointMounted(mountPoint) == 1; ++i) {
        syslog(LOG_ERR, "%s(%d): stale mount at %s, unmounting it", velshw::boot::kLogSource,
               __LINE__, mountPoint);
        if (umount(mountPoint) != 0 && umount2(mountPoint, MNT_DETACH) != 0)
            break;
    }
}

int MountCtlAt(const char *device, const char *mountPoint, int mount) {
    char path[kDevicePathSize];
    snprintf(path, sizeof(path), "%s", device != nullptr ? device : VELSHW_DEV_BOOT2);
    if (mount == 1) {
        // A lock this process already holds belongs to its earlier mount: a failure of this
        // one must not release it.
        const bool heldBefore = velshw::boot::LockHeld();
        // A lock that cannot be taken does not stop the mount.
        if (VELSBootLockWait() == 1 && !heldBefore)
            DropStaleMounts(mountPoint);
        if (VELSBootDeviceMount(path, mountPoint) != 0) {
            if (!heldBefore)
                VELSBootLockSignal();
            return -1;
        }
        return 0;
    }
    umount(mountPoint); // nothing mounted is not an error here
    VELSBootLockSignal();
    return 0;
}

const char *Partition(int number) {
    if (VLIBCConfAliVxo())
        return number == 1 ? VELSHW_DEV_ALI_BOOT1 : VELSHW_DEV_ALI_BOOT2;
    return number == 1 ? VELSHW_DEV_BOOT1 : VELSHW_DEV_BOOT2;
}

} // namespace

extern "C" int VELSBootDeviceMount(const char *device, const char *mountPoint) {
    if (device == nullptr || mountPoint == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    // Only a root-owned directory: a link or another user's directory planted at the mount
    // point would send the mount, or what is written under it later, elsewhere.
    if (VELSMountPointPrepare(mountPoint) != 0) {
        syslog(LOG_ERR, "%s(%d): failed to mkdir.", velshw::boot::kLogSource, __LINE__);
        return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
    }
    if (mount(device, mountPoint, "ext2", MS_SILENT, nullptr) == 0)
        return 0;
    if (errno == EBUSY) // in use, as when it is mounted already
        return -1;
    if (mount(device, mountPoint, "vfat", MS_SILENT, nullptr) == 0)
        return 0;
    if (errno == EBUSY)
        return -1;
    syslog(LOG_ERR, "%s(%d): failed to mount boot device %s %s (errno:%d)",
           velshw::boot::kLogSource, __LINE__, device, mountPoint, errno);
    return -1;
}

extern "C" int VELSBootMountCtl(const char *device, int mount) {
    return MountCtlAt(device, VLIBC_PATH_BOOT_MOUNT, mount);
}

extern "C" int VELSBootEfiMountCtl(int mount) {
    return MountCtlAt(Partition(1), VELSHW_PATH_EFI_MOUNT, mount);
}

extern "C" int VELSBootPartition2Mount(void) {
    return VELSBootMountCtl(Partition(2), 1);
}

extern "C" int VELSBootPartition2Umount(void) {
    return VELSBootMountCtl(Partition(2), 0);
}

extern "C" int VELSBootPartition1Mount(void) {
    return VELSBootMountCtl(Partition(1), 1);
}

extern "C" int VELSBootPartition1Umount(void) {
    return VELSBootMountCtl(Partition(1), 0);
}
