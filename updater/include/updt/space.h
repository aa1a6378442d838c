/* Whether an update fits: the system partition, the running system's version, the unit it is
 * built for and the volume space the extraction needs. */
#ifndef UPDT_SPACE_H
#define UPDT_SPACE_H

#include <stdbool.h>
#include <stdint.h>

#include <updt/info.h>
#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* Error numbers of the space check (others come from the readers and the comparison). */
#define UPDT_ERR_MOUNT_ROOT 5  /* network install: the system partition cannot be mounted */
#define UPDT_ERR_OTHER_UNIT 12 /* the update is built for another unit */
#define UPDT_ERR_NO_SPACE 16   /* no room on the system partition or a volume */

/* Room kept free on the system partition beyond what the root file system needs, in KB. */
#define UPDT_SYS_PARTITION_RESERVE_KB 10240
/* Capacity of a resizeable system partition, in KB. */
#define UPDT_SYS_PARTITION_RESIZED_KB 362455

/* Fills the package record (UPDT_PATCH_INFO of <updt/info.h>) from the update directory (the
 * current directory) and checks it; 0 when the update fits, else an error number. */
int CheckPackageSize(int networkInstall, UPDT_PATCH_INFO *pPackage);

bool UPDTSysPartitionHasRoom(uint64_t neededKB);
bool UPDTSysPartitionResizeable(uint64_t sysPartitionSectors);

VLIBC_END_DECLS

#endif
