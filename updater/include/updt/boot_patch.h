/* Boot images: the table of boot files, their backup, install, verification and restore. */
#ifndef UPDT_BOOT_PATCH_H
#define UPDT_BOOT_PATCH_H

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* One boot file of the update. */
typedef struct {
    const char *keyName;  /* name of the backup copy and key in "checksum.vels" */
    const char *fileName; /* name in the update directory and on the boot partition */
    long long size;       /* allocated blocks x 512, set by VELSBootInitPatch */
    int present;          /* 1 when the update directory holds the file */
    int required;         /* 1 when the update must carry the file */
} UPDT_BOOT_IMAGE;

#define UPDT_BOOT_IMAGE_COUNT 8

int VELSBootInitPatch(UPDT_BOOT_IMAGE *table, int count);
int UPDTBootBackupImages(UPDT_BOOT_IMAGE *table, int count);
int UPDTBootInstallImages(UPDT_BOOT_IMAGE *table, int count, int smallUpdate);
int UPDTBootRestoreImages(UPDT_BOOT_IMAGE *table, int count);
int VELSBootVerifyPatch(const char *directory);
int UPDTBootFileRemove(const char *name);
int UPDTBackupImagesForMigration(void);

/* Bytes of each word UPDTFileCksum stores, with its NUL (a CRC has 10 digits, a size 20). */
#define UPDT_CKSUM_WORD_SIZE 32
/* "/usr/bin/cksum path": the checksum and size words into the caller's buffers of
 * UPDT_CKSUM_WORD_SIZE bytes (empty when the tool printed none); 0, or -1 when it cannot run. */
int UPDTFileCksum(const char *path, char *checksum, char *size);

VLIBC_END_DECLS

#endif
