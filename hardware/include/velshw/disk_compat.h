/* Disk compatibility database: per-enclosure JSON files that say, per disk model and firmware,
 * whether a disk is supported under a given build of the system. */
#ifndef VELSHW_DISK_COMPAT_H
#define VELSHW_DISK_COMPAT_H

#include <vlibc/cdefs.h>

struct json_object;

VLIBC_BEGIN_DECLS

/* Verdicts of the lookup. */
#define DISK_COMPAT_UNKNOWN 0 /* no verdict: a failure on the way */
#define DISK_COMPAT_SUPPORT 1
#define DISK_COMPAT_UNVERIFIED 2 /* also a model the database does not list */
#define DISK_COMPAT_NOT_SUPPORT 3
#define DISK_COMPAT_NOT_CHECKED 4      /* the appliance does not check disk compatibility */
#define DISK_COMPAT_NOT_SUPPORT_VELS 5 /* not supported, but one of the maker's own disks */

/* The newest firmware the database knows for a disk model. */
typedef struct {
    char szFirmware[64];
    char szFirmBin[64];
    int fwBuildNumber;
    int reserved1;
    int reserved2;
} DISK_COMPAT_FIRMWARE;

/* Verdict for the running build ("/etc.defaults/VERSION"). */
int VELSDiskCompatibilityGet(const char *szDevPath, int skipFlagCheck);
/* Verdict for build.nano; with skipFlagCheck 0 an appliance without support_disk_compatibility
 * answers DISK_COMPAT_NOT_CHECKED at once. */
int VELSDiskCompatibilityGetByVersion(const char *szDevPath, int build, int nano,
                                      int skipFlagCheck);
/* Keys "base" and "nano" of "/etc.defaults/VERSION". 0, or -1 (also when a value is not a
 * number: a build of 0 would pick the verdict of the oldest builds). */
int VELSDiskCompatibilityVersionGet(int *pBuild, int *pNano);
/* The disk's database file under "/var/lib/disk-compatibility/", or under szDir. 0 or -1. */
int VELSDiskCompatibilityDbPathGet(const char *szDevPath, char *szPath, int cbPath);
int VELSDiskCompatibilityDbPathBuild(const char *szDevPath, const char *szDir, char *szPath,
                                     int cbPath);
/* The verdict of the time-line interval that holds szVersion ("build.nano") in a firmware node.
 * 0 with *pStatus set (0 when the interval has none), or -1. */
int VELSDiskCompatibilityIntervalGet(struct json_object *pFirmNode, const char *szVersion,
                                     int *pStatus);
/* 1 with the newest firmware of szModel in szDbPath, 0 when there is none, -1 when the file
 * does not load. */
int VELSDiskCompatibilityLatestFirmwareGet(const char *szModel, const char *szDbPath,
                                           DISK_COMPAT_FIRMWARE *pFirmware);
/* A string member copied into szOut. 0, or -1 when missing, not a string or too long. */
int VELSDiskCompatibilityStringGet(struct json_object *pObj, const char *szKey, char *szOut,
                                   int cbOut);
/* *ppArray: the member when it is an array (a borrowed reference), else null. */
void VELSDiskCompatibilityArrayGet(struct json_object *pObj, const char *szKey,
                                   struct json_object **ppArray);

VLIBC_END_DECLS

#endif
