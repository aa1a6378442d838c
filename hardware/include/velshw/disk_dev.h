/* Device names and partition numbers of any spelling of a device, device-mapper devices and
 * the physical disks behind them. */
#ifndef VELSHW_DISK_DEV_H
#define VELSHW_DISK_DEV_H

#include <vlibc/cdefs.h>
#include <vlibc/list.h>

VLIBC_BEGIN_DECLS

/* The partition number (0 when none) and the device name in szDevName; -1 on failure. */
int VELSDevPartitionParse(const char *szDevPartName, char *szDevName, int cbDevName);
/* The device name of szPath (no "/dev/", no partition). 0, or -1. */
int VELSDevNameGet(const char *szPath, char *szDevName, int cbDevName);
/* 1 for a device-mapper device, else 0. */
int VELSDiskIsDeviceMapper(const char *szDevice);
/* A new list (the caller frees it) of the device's slaves, or of the device itself when it is
 * not a device-mapper device. 0, or -1. */
int VELSDiskDmSlavesGet(const char *szDevice, VLIBSZLIST **ppslDiskList);
int VELSDiskPhysicalListGet(const char *szDevice, VLIBSZLIST **ppslDiskList);
int VELSDiskMultipathFirstDiskGet(const char *szDevice, char *szDiskName, int cbDiskName);

VLIBC_END_DECLS

#endif
