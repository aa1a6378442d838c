/* Disk identification: device names and paths, locations, partitions, containers, model and
 * vendor, the SSD test, the maker's own disks, M.2 adapter cards, driver tests, the system
 * partition and the enclosure name. Names are "sda", paths "/dev/sda"; every function takes
 * both unless stated. */
#ifndef VELSHW_DISK_H
#define VELSHW_DISK_H

#include <velshw/disk_info.h>
#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* The location of a disk or partition. 0, or -1. */
int VELSDiskPathParse(const char *szDisk, DISK_PATH_INFO *pPathInfo);
/* The container of a port type. 0, or -1 for a port type without one. */
int VELSDiskPortToContainer(int portType, int *pContainer);
/* The container of the disk's port type. 0, or -1. */
int VELSDiskContainerGet(const char *szDevPath, int *pContainer);
/* The partition number (0 when none) and the name without it in szBase; -1 on bad arguments. */
int VELSDiskPartitionNumGet(const char *szName, char *szBase, int cbBase);
/* szPartPath without its partition number into szDiskPath. 0, or -1. */
int VELSDiskPartitionNumRemove(const char *szPartPath, char *szDiskPath, int cbDiskPath);
/* The number of the letters after "sd" (a 0, z 25, aa 26), or -1. */
int VELSDiskNameIndex(const char *szDisk);
/* szDisk behind a leading "/dev/"; null for null. */
const char *VELSDiskDevNameStrip(const char *szDisk);
/* 1 for a path containing "sysd", 2 otherwise, 0 for null. */
int VELSDiskSysdClass(const char *szDevPath);
/* Non-zero when the node or its record is missing or the record is a system disk. */
int VELSDiskListIsSysdNode(const DISK_LIST *pNode);
/* Index and PCI slot of an M.2 adapter-card device. 0, or -1. */
int VELSDiskIndexAndSlotGet(const char *szDevPath, int *pIndex, int *pSlot);
int VELSDiskModelGet(const char *szDisk, char *szModel, int cbModel);
/* The vendor from sysfs, guessed from the model for "ATA" disks. 0, or -1. */
int VELSDiskVendorRead(const char *szDisk, char *szVendor, int cbVendor);
/* The cached vendor, else VELSDiskVendorRead. 0, or -1. */
int VELSDiskVendorGet(const char *szDevPath, char *szVendor, int cbVendor);
/* 1 SSD, 0 rotating, -1 failure. */
int VELSDiskIsSSD(const char *szDevPath);
/* 1 for the maker's own disks, 0 otherwise, -1 for null. */
int VELSDiskIsVels(const char *szDevPath);
int VELSDiskIsMaskSerial(const char *szDevPath);
/* 2 on a virtual machine, else 0. */
int VELSDiskScsiProtocolGet(const char *szDevPath);
/* 1 usable, 0 refused (a device on an unknown M.2 card), negative on failure. */
int VELSDiskCheckValid(const char *szDevPath);
/* 1 when the disk's SCSI host driver is the named one, 0 otherwise, -1 on failure. */
int VELSDiskIsMv1475Driver(const char *szDevPath);
int VELSDiskIsMvSocDriver(const char *szDevPath);
/* Device path of the system partition ("/dev/md0" or a partition of the first disk). */
int VELSDiskSysDevicePathGet(char *szDevPath, int cbDevPath);
/* The enclosure name of the disk; for disks outside expansion units only with a non-zero flag
 * (the appliance's model name). 0, or -1. */
int VELSDiskLocateHostGet(const char *szDevPath, char *szBuf, int cbBuf, int flag);
int VELSDiskLocateHostGetNoCheck(const char *szDevPath, char *szBuf, int cbBuf, int flag);

/* M.2 adapter cards. A card is recognised by the PCI vendor and device id of a PCI device on
 * the path of the disk's sysfs directory, listed in the adapter-card configuration. */
#define M2_CARD_MODEL_NO_REMAP 4 /* a known card without slot remapping */
#define M2_CARD_MODEL_NONE 5     /* the device sits on no known card */
/* The card model number of the device (M2_CARD_MODEL_NONE when none). */
int VELSM2AdapterCardModelGet(const char *szDevPath);
/* The card's model name (its section in the configuration). 0, or -1. */
int VELSM2AdapterCardModelNameGet(const char *szDevPath, char *szName, int cbName);
/* 1 when key is "yes" for the card model name, 0 when not, -1 when it cannot be read. */
int VELSM2AdapterCardConfGet(const char *szModelName, const char *szKey);

VLIBC_END_DECLS

#endif
