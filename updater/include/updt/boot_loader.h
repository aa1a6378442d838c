/* Boot loader on the factory partition, the BIOS, and the partition-name lookups. */
#ifndef UPDT_BOOT_LOADER_H
#define UPDT_BOOT_LOADER_H

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

#define UPDT_PARTITION_MAX 15
#define UPDT_PARTITION_NAME_SIZE 256

/* One flash partition of the flash update: its name and its device path. */
typedef struct {
    char name[UPDT_PARTITION_NAME_SIZE];
    char device[UPDT_PARTITION_NAME_SIZE];
} UPDT_PARTITION;

/* Filled by the flash update; read by SzUPDTGetDeviceByName. */
extern UPDT_PARTITION gUPDTPartitions[UPDT_PARTITION_MAX];
extern int gUPDTPartitionCount;

/* 0 updated or nothing to do, -1 failed. */
int UPDTGrubUpdate(void);
/* 0 or the last failure; a NULL flag gives 21. The flag is set to 0. */
int UPDTFactoryPartitionUpdate(int *stop);
/* The BIOS version 0..100, or -1. */
int UPDTBiosVersionGet(void);
/* 0 flashed or skipped, -1 failed. */
int UPDTBiosUpdate(void);
/* The device path paired with name (without case) in gUPDTPartitions, or NULL. */
char *SzUPDTGetDeviceByName(const char *name);
/* Index of the first of count names equal to name without case, or -1. */
int GetIdxByName(const char *name, char names[][256], int count);

VLIBC_END_DECLS

#endif
