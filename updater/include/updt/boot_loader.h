/* Boot loader on the factory partition, the BIOS, and the partition-name lookups. */
#ifndef UPDT_BOOT_LOADER_H
#define UPDT_BOOT_LOADER_H

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

int UPDTGrubUpdate(void);
/* 0 or the last failure; a NULL flag gives 21. The flag is set to 0. */
int UPDTFactoryPartitionUpdate(int *stop);
int UPDTBiosVersionGet(void);
/* 0 flashed or skipped, -1 failed. */
int UPDTBiosUpdate(void);
char *SzUPDTGetDeviceByName(const char *name);
int GetIdxByName(const char *name, char names[][256], int count);

VLIBC_END_DECLS

#endif
