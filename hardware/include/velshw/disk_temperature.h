/* Disk temperature in degrees Celsius, from the first source that answers. */
#ifndef VELSHW_DISK_TEMPERATURE_H
#define VELSHW_DISK_TEMPERATURE_H

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* Degrees, -1 when no source answered (or the disk sleeps or is being erased); readings of 201
 * or more give 0. */
int VELSDiskTemperatureGet(const char *szDevPath);
/* Degrees from the SCT status log, or -1. */
int VELSDiskSctTemperatureGet(const char *szDevPath);
/* The storage service's cached temperature, or -1. */
int VELSDiskTemperatureCacheGet(const char *szDevPath);

VLIBC_END_DECLS

#endif
