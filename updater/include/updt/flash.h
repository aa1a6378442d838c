/* The flash (MTD) partition update of units whose boot flash carries a RedBoot FIS directory:
 * back up every partition, build the patch table, move partition boundaries where a new image
 * does not fit, re-partition, write the images and roll them back. */
#ifndef UPDT_FLASH_H
#define UPDT_FLASH_H

#include <stdint.h>
#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

#define UPDT_FIS_NAME_SIZE 16
#define UPDT_FIS_ENTRY_SIZE 256
#define UPDT_MTD_PATCH_MAX 8
#define UPDT_MTD_TEXT_SIZE 256

/* Flash units of the msys variant. */
#define UPDT_MSYS_FLASH_BLOCKS 967
#define UPDT_MSYS_ERASE_BLOCK 16384

/* The maker's own requests on "/dev/mtd0" of the msys variant. */
#define UPDT_MSYS_IOCTL_FORMAT 0x40044D18u    /* int: the flash units */
#define UPDT_MSYS_IOCTL_PARTITION 0x40084D19u /* UPDT_MSYS_PARTITION[8] */
#define UPDT_MSYS_IOCTL_GET_PARTS 0x80084D1Au /* UPDT_MSYS_PARTITION[8] */

/* One entry of the RedBoot FIS directory as the flash holds it (256 bytes). */
typedef struct {
    char name[UPDT_FIS_NAME_SIZE];
    uint32_t flash_base; /* byte offset in flash */
    uint32_t mem_base;
    uint32_t size; /* partition length in bytes */
    uint32_t entry_point;
    uint32_t data_length; /* bytes of image data */
    uint8_t unused[UPDT_FIS_ENTRY_SIZE - UPDT_FIS_NAME_SIZE - 5 * 4];
} UPDT_FIS_ENTRY;

/* One partition of the patch table: which file goes where. */
typedef struct {
    char partition[UPDT_MTD_TEXT_SIZE]; /* partition name */
    char file[UPDT_MTD_TEXT_SIZE];      /* image file, relative to the update directory */
    uint32_t start;                     /* byte offset in flash */
    uint64_t datalen;                   /* bytes of the new image */
    uint32_t size;                      /* bytes of the partition */
    int32_t balance;                    /* spare erase blocks: size / erase block - nblock */
    int32_t delta;                      /* erase blocks the adjustment added */
    uint32_t fneedupdate;               /* 1: write this partition */
} UPDT_MTD_PATCH;

/* One partition as the msys driver's format and partition requests take it (24 bytes). */
typedef struct {
    char name[UPDT_FIS_NAME_SIZE];
    uint32_t offset; /* bytes */
    uint32_t size;   /* bytes */
} UPDT_MSYS_PARTITION;

#ifdef __cplusplus
static_assert(sizeof(UPDT_FIS_ENTRY) == UPDT_FIS_ENTRY_SIZE, "UPDT_FIS_ENTRY layout");
static_assert(sizeof(UPDT_MSYS_PARTITION) == 24, "UPDT_MSYS_PARTITION layout");
#else
_Static_assert(sizeof(UPDT_FIS_ENTRY) == UPDT_FIS_ENTRY_SIZE, "UPDT_FIS_ENTRY layout");
_Static_assert(sizeof(UPDT_MSYS_PARTITION) == 24, "UPDT_MSYS_PARTITION layout");
#endif

/* The erase-block size in bytes, set by UPDTInitPatchInfo or UPDTMSysInitPatchInfo. */
extern uint32_t gEraseBlockSize;
/* The patch table: the caller names each record's partition and file and sets the count; the
 * init operations fill in the rest. */
extern UPDT_MTD_PATCH gUPDTMtdPatch[UPDT_MTD_PATCH_MAX];
extern int gUPDTMtdPatchCount;

/* 1 for "vendor", "RedBoot Config" and "FIS directory" (any case), else 0. */
int UPDTFlashNameReserved(const char *name);
/* Index of the entry named name (any case) among count, or -1. */
int UPDTFisIndexByName(const char *name, const UPDT_FIS_ENTRY *entries, int count);

int ErrUPDTAdjustPartitionSize(UPDT_MTD_PATCH *table, int count);
int UPDTInitPatchInfo(const UPDT_FIS_ENTRY *entries, int count);
int UPDTBackupOldPartition(const UPDT_FIS_ENTRY *entries, int count);
int UPDTMSysInitPatchInfo(const UPDT_FIS_ENTRY *entries, int count);
int UPDTMSysFormat(const UPDT_MSYS_PARTITION *partitions, int count);
int UPDTMSysDoPatch(const char *directory, UPDT_MTD_PATCH *table, int count);
/* Fills the names (and offsets and sizes) of UPDT_MTD_PATCH_MAX entries. */
int UPDTMSysGetPartitionInfo(UPDT_FIS_ENTRY *entries);
int UPDTMSysRollBack(UPDT_MTD_PATCH *table, int count);

VLIBC_END_DECLS

#endif
