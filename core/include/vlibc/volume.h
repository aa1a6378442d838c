/* Data volumes: the storage daemon's volume table, volume-information records, volume paths and
 * roots, the volume attribute word and the cluster file-system package's role. */
#ifndef VLIBC_VOLUME_H
#define VLIBC_VOLUME_H

#include <stdint.h>

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* Error codes of this family. */
#define ERR_VOLUME_TABLE 0xF100     /* the volume table cannot be read or a row is malformed */
#define ERR_VOLUME_INFO_LIST 0x8300 /* the information records cannot be made */

/* Row status, task, container type and location (a bit) of the volume table. */
#define VOLUME_STATUS_NORMAL 1
#define VOLUME_STATUS_CRASHED 2
#define VOLUME_STATUS_NOT_SUPPORT 3

#define VOLUME_TASK_NONE 1
#define VOLUME_TASK_BUILDING 2

#define VOLUME_CNR_CROSS 1
#define VOLUME_CNR_INTERNAL 2
#define VOLUME_CNR_EUNIT 4
#define VOLUME_CNR_OTHER 8

#define VOLUME_LOC_INTERNAL 0x1
#define VOLUME_LOC_EUNIT 0x2
#define VOLUME_LOC_USB 0x4
#define VOLUME_LOC_ESATA 0x8

/* Volume path kinds (bits): the prefix in front of the volume number. */
#define VOLUME_KIND_INTERNAL 0x1 /* "/volume" */
#define VOLUME_KIND_X 0x2        /* "/volumeX" */
#define VOLUME_KIND_USB 0x4      /* "/volumeUSB" */
#define VOLUME_KIND_SATA 0x8     /* "/volumeSATA" */
#define VOLUME_KIND_GLUSTER 0x40 /* "/volumeGluster" */

/* Attribute word: default value, and the bit of a volume the enumerations skip unless asked. */
#define VOLUME_ATTR_DEFAULT 1
#define VOLUME_ATTR_HIDDEN 0x2

/* Options of the information-record builders. */
#define VOLUME_OPT_KEEP_BRICKS 0x1 /* keep volumes that hold cluster bricks */
#define VOLUME_OPT_KEEP_HIDDEN 0x2 /* keep volumes whose attribute has VOLUME_ATTR_HIDDEN */

/* Answers of a volume-table filter. */
#define VOLUME_FILTER_KEEP 0
#define VOLUME_FILTER_DROP 1
#define VOLUME_FILTER_KEEP_STOP 2
#define VOLUME_FILTER_FAIL 3

/* Role bits of the cluster file-system package. */
#define GLUSTER_ROLE_STORAGE_NODE 0x1

typedef struct _tag_VOLUME_TAB_ENTRY {
    char szDevPath[128];
    char szMountPoint[128];
    int status;        /* VOLUME_STATUS_* */
    int task;          /* VOLUME_TASK_* */
    int containerType; /* VOLUME_CNR_* */
    int location;      /* VOLUME_LOC_* */
    struct _tag_VOLUME_TAB_ENTRY *pNext;
} VOLUME_TAB_ENTRY;

/* A filter gets each parsed row and its context and answers VOLUME_FILTER_*. */
typedef int (*VOLUME_TAB_FILTER_FUNC)(VOLUME_TAB_ENTRY *pEntry, void *pContext);
typedef struct _tag_VOLUME_TAB_FILTER {
    VOLUME_TAB_FILTER_FUNC pFunc;
    void *pContext;
} VOLUME_TAB_FILTER;

typedef struct _tag_VOLUME_INFO {
    int volNum;
    int volKind;       /* VOLUME_KIND_* */
    int containerType; /* VOLUME_CNR_* */
    int fsType;        /* FS_TYPE_* of <vlibc/fs.h>, -1 when not mounted */
    char szDevPath[32];
    int mounted;
    char szMountPoint[32];
    uint64_t availBytes;
    uint64_t totalBytes;
    int writable; /* mounted, not crashed and not read-only */
    struct _tag_VOLUME_INFO *pNext;
} VOLUME_INFO;

typedef struct _tag_VOLUME_ROOT_INFO {
    char szRoot[128];
    int kind; /* VOLUME_KIND_* */
} VOLUME_ROOT_INFO;

/* Reads the volume table into *ppList (newest kept row first). A NULL filter keeps every row.
 * 0 (also when the table is not a regular file, *ppList untouched), -1 on failure. */
int VLIBVolumeTableEnum(VOLUME_TAB_ENTRY **ppList, const VOLUME_TAB_FILTER *pFilter);
void VLIBVolumeTabListFree(VOLUME_TAB_ENTRY *pList);
/* Standard filter: pContext points at an int mask of VOLUME_LOC_* bits. */
int VLIBVolumeLocationFilter(VOLUME_TAB_ENTRY *pEntry, void *pContext);

/* Appends records for the table rows to *ppList; 0 or -1. */
int VLIBVolumeInfoListFromTable(VOLUME_INFO **ppList, const VOLUME_TAB_ENTRY *pTable, int onlyFirst,
                                int options);
/* Internal and expansion-unit volumes sorted by number; NULL when there are none or on failure
 * (VLIBCErrGet tells: 0 when none). */
VOLUME_INFO *VLIBVolumeMountVolInfoEnum(int onlyFirst, int options);
/* As above for the locations of locMask (0 means VOLUME_LOC_INTERNAL); USB and eSATA volumes
 * follow the others unsorted. */
VOLUME_INFO *VLIBVolumeMountVolAllEnum(int onlyFirst, int locMask, int options);
void VLIBVolumeInfoListFree(VOLUME_INFO *pList);

/* 1 with the number and kind of a volume path, 0 when it is not one, -1 for a NULL argument. */
int VLIBVolumePathParse(const char *szPath, int *pVolNum, int *pVolKind);
/* 0 with the volume root of a path, -1 when it has none or for a NULL argument. */
int VLIBVolumePathRootGet(const char *szPath, VOLUME_ROOT_INFO *pRoot);
/* 0 with the attribute word of the volume of a path (VOLUME_ATTR_DEFAULT when unset), -1. */
int VLIBVolumeAttributeGet(const char *szPath, int *pAttr);
/* 1 when the path's volume holds cluster bricks, 0 when not, -1 on failure. */
int VLIBVolumeIsUsedByGlusterfs(const char *szPath);

/* The cluster file-system package's settings and role. */
int VLIBGlusterConfGet(const char *szKey, char *szBuf, int cbBuf);
int VLIBGlusterRoleGet(void);
int VLIBGlusterJoinedRoleGet(void);
int VLIBGlusterIdGet(char *szBuf, int cbBuf);
int VLIBGlusterRoleHas(int mask);
int VLIBGlusterIsStorageNode(void);

VLIBC_END_DECLS

#ifdef __cplusplus
#include <memory>
namespace vlibc {
// The owners of the two volume lists for C++ callers.
struct VolumeInfoListFree {
    void operator()(VOLUME_INFO *list) const { VLIBVolumeInfoListFree(list); }
};
using VolumeInfoListPtr = std::unique_ptr<VOLUME_INFO, VolumeInfoListFree>;
struct VolumeTabListFree {
    void operator()(VOLUME_TAB_ENTRY *list) const { VLIBVolumeTabListFree(list); }
};
using VolumeTabListPtr = std::unique_ptr<VOLUME_TAB_ENTRY, VolumeTabListFree>;
} // namespace vlibc
#endif

#endif
