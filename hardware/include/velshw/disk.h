/* Disk identification. */
#ifndef VELSHW_DISK_H
#define VELSHW_DISK_H

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* Device path of the system partition ("/dev/md0" or a partition of the first disk). */
int VELSDiskSysDevicePathGet(char *szDevPath, int cbDevPath);

VLIBC_END_DECLS

#endif
