/* The unit's serial numbers: factory and custom (from the kernel), chassis, container variant,
 * and the serial a unit goes by (the pair's serial on a high-availability unit). */
#ifndef VLIBC_SERIAL_H
#define VLIBC_SERIAL_H

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

#define SERIAL_SOURCE_FACTORY 0
#define SERIAL_SOURCE_CUSTOM 1

/* The serial of source (0 factory, 1 custom) into buffer: 0, or -1 (a serial that does not fit
 * clears the buffer and sets ERR_BAD_PARAMETERS). */
int VLIBKxInfoGetSerialNumber(char *buffer, int size, int source);
int VLIBKxInfoGetSerial(char *buffer, int size);
int VLIBKxInfoGetCustomSerial(char *buffer, int size);
/* The chassis serial left in "/tmp" (trusted only as root's regular file): 0 or -1. */
int VLIBKxInfoGetChassisSerialNumber(char *buffer, int size);
/* The serial the unit goes by: the pair's when the HA package runs, none on a dual-head unit,
 * else the factory (custom) serial. 0 or -1. */
int VLIBSerialNumberGet(char *buffer, int size);
int VLIBCustomSerialNumberGet(char *buffer, int size);
/* The serial of the container variant of the system: 0 or -1. */
int VLIBDvxoGetSerialNumber(char *buffer, int size);

VLIBC_END_DECLS

#endif
