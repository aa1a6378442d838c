/* The system-wide boot lock and the mounts of the two boot partitions at "/tmp/bootmnt". */
#ifndef VELSHW_BOOT_LOCK_H
#define VELSHW_BOOT_LOCK_H

#include <stdint.h>
#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* The kernel's MTD information record as MEMGETINFO fills it (32 bytes). */
typedef struct {
    uint8_t type;
    uint32_t flags;
    uint32_t size;
    uint32_t erasesize;
    uint32_t writesize;
    uint32_t oobsize;
    uint64_t padding;
} VELS_MTD_INFO;

/* The driver reads the record by its layout. */
#ifdef __cplusplus
static_assert(sizeof(VELS_MTD_INFO) == 32, "VELS_MTD_INFO layout");
#else
_Static_assert(sizeof(VELS_MTD_INFO) == 32, "VELS_MTD_INFO layout");
#endif

/* 1: the install reference count "/proc/sys/kernel/vels_install_flag" is kept. */
int VELSInstallFlagSupported(void);
/* 1 and the id of the boot-lock semaphore set (created free when missing), else 0. */
int VELSBootSemGet(int *semId);
int VELSBootSemPost(void);
/* Takes the lock (semaphore and reference count): 1 when this process holds it, also when it
 * held it already; 0 on failure (then not held). */
int VELSBootLockWait(void);
/* Releases the lock if this process holds it (else does nothing): 0 when lowering the
 * reference count failed, else 1. */
int VELSBootLockSignal(void);
/* Mounts device at mountPoint as ext2, else vfat: 0 or -1 (EBUSY fails silently). */
int VELSBootDeviceMount(const char *device, const char *mountPoint);
/* mount 1: lock and mount at "/tmp/bootmnt" (device NULL: "/dev/velsboot2"), 0 with the lock
 * held or -1 with it released; other values: unmount and release, always 0. */
int VELSBootMountCtl(const char *device, int mount);
int VELSBootEfiMountCtl(int mount);
int VELSBootPartition2Mount(void);
int VELSBootPartition2Umount(void);
int VELSBootPartition1Mount(void);
int VELSBootPartition1Umount(void);
int VELSMTDGetDeviceInfo(const char *device, VELS_MTD_INFO *info, int length);

VLIBC_END_DECLS

#endif
