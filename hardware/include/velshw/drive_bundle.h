/* Drive bundles: the maker's own drives and SSDs, their configuration in the drive attribute
 * database, and the library's regular-expression matcher. */
#ifndef VELSHW_DRIVE_BUNDLE_H
#define VELSHW_DRIVE_BUNDLE_H

#include <velshw/disk_info.h>
#include <vlibc/cdefs.h>

struct json_object;

VLIBC_BEGIN_DECLS

/* Kinds of the SMART attributes that measure a bundle drive's wear. */
#define DRIVE_BUNDLE_ATTR_POWER_ON_HOUR 0
#define DRIVE_BUNDLE_ATTR_AVG_ERASE_COUNT 1
#define DRIVE_BUNDLE_ATTR_LATER_BAD_BLOCK_COUNT 2

typedef struct _DRIVE_BUNDLE_SMART_ATTR {
    int kind;
    int id;
    int shift;
    unsigned long long mask;
    struct _DRIVE_BUNDLE_SMART_ATTR *next;
} DRIVE_BUNDLE_SMART_ATTR;

typedef struct {
    int reserve;
    int badBlockThreshold;
    DRIVE_BUNDLE_SMART_ATTR *pAttrs;
} DRIVE_BUNDLE_MODEL_CONF;

/* Results of VELSDriveBundleModelConfGet. */
#define DRIVE_BUNDLE_CONF_FOUND 0
#define DRIVE_BUNDLE_CONF_NOT_BUNDLE 1
#define DRIVE_BUNDLE_CONF_NOT_LISTED 2

/* Modes of VELSDriveBundleDiskEnum. */
#define DRIVE_BUNDLE_ENUM_ALL 0
#define DRIVE_BUNDLE_ENUM_SSD 1  /* bundle SSDs */
#define DRIVE_BUNDLE_ENUM_VELS 3 /* the maker's drives */

/* The appliance's disks (internal, expansion units, cache devices; no system disks), kept by
 * mode, into *ppHead: their number, 0 when none (*ppHead untouched), negative on failure. */
int VELSDriveBundleDiskEnum(DISK_LIST **ppHead, int mode);
int VELSDriveBundleVelsDriveEnum(DISK_LIST **ppHead);
int VELSDriveBundleSSDEnum(DISK_LIST **ppHead);

/* Removes (and frees) every node for which the predicate answers non-zero; the number kept. */
typedef int (*DISK_LIST_PREDICATE)(const DISK_LIST *pNode);
int VELSDiskListFilter(DISK_LIST **ppHead, DISK_LIST_PREDICATE predicate);

/* 1 when the POSIX expression szPattern (compiled with cflags) matches szText (run with eflags);
 * with whole set the match must cover the whole text. 0 otherwise, also for a bad pattern. */
int VELSRegexMatch(const char *szText, const char *szPattern, int cflags, int eflags, int whole);

/* 1 bundle SSD, 0 not, -1 failure: through the disk's attribute cache, else from the disk. */
int VELSSSDIsBundleSSD(const char *szDevPath);
int VELSSSDIsBundleSSDNoCache(const char *szDevPath);

/* The bundle configuration of the disk's model into *ppConf (which must be null): 0 stored,
 * 1 the model is not a bundle drive, 2 the model is not in the database, -1 failure. */
int VELSDriveBundleModelConfGet(const char *szDevPath, DRIVE_BUNDLE_MODEL_CONF **ppConf);
/* Frees *ppConf with its attributes and clears it. */
void VELSDriveBundleModelConfFree(DRIVE_BUNDLE_MODEL_CONF **ppConf);
/* One attribute object of "bundle_smart_attrs" into a new entry of the given kind. 0, or -1
 * with *ppAttr null. */
int VELSDriveBundleSmartAttrGet(struct json_object *pAttrs, const char *szKey, int kind,
                                DRIVE_BUNDLE_SMART_ATTR **ppAttr);
/* The drive attribute database's object for the disk's model (a new reference: release it with
 * json_object_put), or null with the last error set (ERR_KEY_NOT_FOUND: model not listed). */
struct json_object *VELSDriveAttributeDbModelGet(const char *szDevPath);

VLIBC_END_DECLS

#endif
