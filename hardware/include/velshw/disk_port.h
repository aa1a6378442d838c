/* Port types: where a disk device is attached, and the device names of each port type. */
#ifndef VELSHW_DISK_PORT_H
#define VELSHW_DISK_PORT_H

#include <vlibc/cdefs.h>
#include <vlibc/list.h>

VLIBC_BEGIN_DECLS

typedef enum {
    DISK_PORT_TYPE_NONE = 0,     /* no device, an error, or a name that fits no rule */
    DISK_PORT_TYPE_INTERNAL = 1, /* internal bay */
    DISK_PORT_TYPE_ESATA = 2,
    DISK_PORT_TYPE_EUNIT = 3, /* expansion unit */
    DISK_PORT_TYPE_USB = 4,
    DISK_PORT_TYPE_BOOT = 5, /* "velsboot" */
    DISK_PORT_TYPE_ISD = 6,
    DISK_PORT_TYPE_CACHE = 7, /* cache ports and M.2 SATA ("nvc") */
    DISK_PORT_TYPE_OTHER = 8,
    DISK_PORT_TYPE_MMC = 9,
    DISK_PORT_TYPE_BLOCKED = 10, /* refused by the disk validity test */
    DISK_PORT_TYPE_SYSD = 11     /* system disk */
} DISK_PORT_TYPE;

DISK_PORT_TYPE VELSDiskPortTypeGet(const char *szDisk);
/* For "sd" names (and "isd"). */
DISK_PORT_TYPE VELSDiskPortTypeByName(const char *szName);
/* The expansion units' disk names, each followed by a blank, into szBuf; with blOpenTest only
 * those that open read-write. 0 when at least one name was written, else -1. */
int VELSEunitDiskListGet(int blOpenTest, char *szBuf, int cbBuf);
/* The names (last path component) of the glob matches whose port type is one of pTypes (all
 * but blocked when pTypes is null), appended to *ppList. 0, or -1. */
int VELSDiskPathGlobAndPortCheck(const VLIBSZLIST *pPatterns, const int *pTypes, int cTypes,
                                 VLIBSZLIST **ppList);
/* The device names of one port type, sorted, appended to *ppList. 0, or -1. */
int VELSDiskPortEnum(int portType, VLIBSZLIST **ppList);
int VELSInternalDiskEnum(VLIBSZLIST **ppList);
int VELSM2SataDiskEnum(VLIBSZLIST **ppList);
int VELSSystemInstallDiskEnum(VLIBSZLIST **ppList);

VLIBC_END_DECLS

#endif
