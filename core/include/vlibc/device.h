/* Device identity and partition geometry. */
#ifndef VLIBC_DEVICE_H
#define VLIBC_DEVICE_H

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* Partition n of a disk ("sda" or "/dev/sda") as the partition tool lists it: the start sector
 * into *pFirst, the partition type (hexadecimal) into *pSecond, and the size in sectors as the
 * result; -1 on failure. */
long long SfdiskPartitionRun(int n, const char *szDevice, unsigned long *pFirst,
                             unsigned long *pSecond);

VLIBC_END_DECLS

#endif
