/* Device identity and partition geometry. */
#ifndef VLIBC_DEVICE_H
#define VLIBC_DEVICE_H

#include <stdbool.h>
#include <stddef.h>

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* BLAKE2b digests of the device's identity, len (16..64) bytes into buf: of the unit's serial
 * number, of all its internal network addresses, and of its processor (signature and brand).
 * false when the length is outside 16..64 or the identity cannot be read. */
bool SerialDigestGet(unsigned char *buf, size_t len);
bool MacAddressesHash(unsigned char *buf, size_t len);
bool CpuIdentityHash(unsigned char *buf, size_t len);

/* Partition n of a disk ("sda" or "/dev/sda") as the partition tool lists it: the start sector
 * into *pFirst, the partition type (hexadecimal) into *pSecond, and the size in sectors as the
 * result; -1 on failure. */
long long SfdiskPartitionRun(int n, const char *szDevice, unsigned long *pFirst,
                             unsigned long *pSecond);

VLIBC_END_DECLS

#endif
