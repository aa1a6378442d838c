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

int VELSInstallFlagSupported(void);
int VELSBootSemGet(int *semId);
int VELSBootSemPost(void);
int VELSBootLockWait(void);
int VELSBootLockSignal(void);
int VELSBootDeviceMount(const char *device, const char *mountPoint);
int VELSBootMountCtl(const char *device, int mount);
int VELSBootEfiMountCtl(int mount);
int VELSBootPartition2Mount(void);
int VELSBootPartition2Umount(void);
int VELSBootPartition1Mount(void);
int VELSBootPartition1Umount(void);
int VELSMTDGetDeviceInfo(const char *device, VELS_MTD_INFO *info, int length);

VLIBC_END_DECLS

#endif
