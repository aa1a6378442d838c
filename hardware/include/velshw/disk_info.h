/* The disk information record, lists of records, and the enumeration of the appliance's disks
 * with its cache file. */
#ifndef VELSHW_DISK_INFO_H
#define VELSHW_DISK_INFO_H

#include <stddef.h>
#include <stdint.h>
#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* Containers: one bit each, so that a set of containers is a mask. */
#define DISK_CONTAINER_INTERNAL 0x01 /* port type 1 */
#define DISK_CONTAINER_EUNIT 0x02    /* port type 3 */
#define DISK_CONTAINER_EXTERNAL 0x04 /* port types 4, 8, 9 */
#define DISK_CONTAINER_ESATA 0x08    /* port type 2 */
#define DISK_CONTAINER_CACHE 0x20    /* port type 7 */
#define DISK_CONTAINER_SYSD 0x80     /* port type 11 */
#define DISK_CONTAINER_ALL 0xAF

/* Where a disk sits. */
typedef struct {
    int32_t index;     /* the disk's number, counted from 1 */
    int32_t container; /* DISK_CONTAINER_* */
    int32_t unitNum;   /* the expansion unit's number (1 for the first), 0 for other disks */
    int32_t partition; /* the partition number of the device name, 0 when it has none */
    int32_t slot;      /* PCI slot of an M.2 adapter-card device, -1 otherwise */
} DISK_PATH_INFO;

#define DISK_NAME_SIZE 16
#define DISK_PATH_SIZE 128
#define DISK_MODEL_SIZE 128

/* One disk (allocated zeroed; every text NUL-terminated within its width). */
typedef struct {
    DISK_PATH_INFO location;
    char szName[DISK_NAME_SIZE];   /* device name without "/dev/" and partition, e.g. "sda" */
    char szPath[DISK_PATH_SIZE];   /* "/dev/" + name */
    char szModel[DISK_MODEL_SIZE]; /* the model string */
    uint64_t ullSize;              /* capacity in bytes */
    int32_t temperature;           /* degrees Celsius, 0 when not read */
    int32_t blSecureErasing;       /* 1 while a secure erase of the disk runs */
    int32_t logicalBlockSize;      /* bytes, 0 when not read */
} DISK_INFO;

/* A list node; the list owns its records. The head is null for an empty list. */
typedef struct _tag_DISK_LIST {
    DISK_INFO *pDiskInfo;
    struct _tag_DISK_LIST *pNext;
} DISK_LIST;

/* A node of the filter's path lists: the next pointer, then the path text inline. */
typedef struct _tag_DISK_PATH_NODE {
    struct _tag_DISK_PATH_NODE *pNext;
    char szPath[];
} DISK_PATH_NODE;

/* Keeps sleeping disks from being woken for a temperature reading. */
#define DISK_HIBERNATION_NO_TEMPERATURE 1
typedef struct {
    int32_t mode;               /* 1: no temperature is read at all */
    DISK_PATH_NODE *pEunitList; /* expansion-unit device paths that sleep */
    DISK_PATH_NODE *pUsbList;   /* port-type-4 device paths that sleep */
} DiskHibernationFilter;

/* Which containers an enumeration selects; an absent selection, or one whose blHasMask is 0,
 * selects all. */
typedef struct {
    int32_t blHasMask;
    int32_t mask; /* DISK_CONTAINER_* bits */
} DISK_ENUM_SELECTION;

/* One record of the enumeration cache file: the file's layout, not the memory layout
 * (little-endian, 312 bytes, no header; every field at its natural alignment). */
#define DISK_ENUM_RECORD_SIZE 312
typedef struct {
    int32_t index;
    int32_t slot;
    int32_t container;
    int32_t unitNum;
    int32_t partition;
    char szName[DISK_NAME_SIZE];
    char szPath[DISK_PATH_SIZE];
    char szModel[DISK_MODEL_SIZE];
    int32_t reserved; /* written as zero, ignored on reading */
    uint64_t ullSize;
    int32_t temperature;
    int32_t logicalBlockSize;
} DISK_ENUM_RECORD;

#ifdef __cplusplus
#define VELSHW_STATIC_ASSERT static_assert
#else
#define VELSHW_STATIC_ASSERT _Static_assert
#endif
VELSHW_STATIC_ASSERT(sizeof(DISK_PATH_INFO) == 20, "DISK_PATH_INFO layout");
VELSHW_STATIC_ASSERT(sizeof(DISK_ENUM_RECORD) == DISK_ENUM_RECORD_SIZE, "cache record size");
VELSHW_STATIC_ASSERT(offsetof(DISK_ENUM_RECORD, slot) == 4, "cache record slot");
VELSHW_STATIC_ASSERT(offsetof(DISK_ENUM_RECORD, container) == 8, "cache record container");
VELSHW_STATIC_ASSERT(offsetof(DISK_ENUM_RECORD, unitNum) == 12, "cache record unit");
VELSHW_STATIC_ASSERT(offsetof(DISK_ENUM_RECORD, partition) == 16, "cache record partition");
VELSHW_STATIC_ASSERT(offsetof(DISK_ENUM_RECORD, szName) == 20, "cache record name");
VELSHW_STATIC_ASSERT(offsetof(DISK_ENUM_RECORD, szPath) == 36, "cache record path");
VELSHW_STATIC_ASSERT(offsetof(DISK_ENUM_RECORD, szModel) == 164, "cache record model");
VELSHW_STATIC_ASSERT(offsetof(DISK_ENUM_RECORD, reserved) == 292, "cache record reserved");
VELSHW_STATIC_ASSERT(offsetof(DISK_ENUM_RECORD, ullSize) == 296, "cache record size field");
VELSHW_STATIC_ASSERT(offsetof(DISK_ENUM_RECORD, temperature) == 304, "cache record temp");
VELSHW_STATIC_ASSERT(offsetof(DISK_ENUM_RECORD, logicalBlockSize) == 308, "cache record lbs");

/* One disk ("sda", "sda1" or "/dev/sda1") into a new record in *ppInfo, without temperature.
 * 1, or -1. */
int VELSDiskInfoRead(const char *szDisk, DISK_INFO **ppInfo);
/* VELSDiskInfoRead, with the temperature outside a virtual machine. */
int VELSDiskInfoGet(const char *szDisk, DISK_INFO **ppInfo);
void VELSDiskInfoFree(DISK_INFO *pInfo);
/* Appends pInfo at the tail of the list *ppHead; the list then owns it. */
void VELSDiskListPush(DISK_LIST **ppHead, DISK_INFO *pInfo);
void VELSDiskListFree(DISK_LIST *pHead);
/* Appends the disks of one port type; the filter may be null. The count appended, or -1. */
int VELSDiskInfoEnum(DISK_LIST **ppHead, int portType, const DiskHibernationFilter *pFilter);
/* The disks of the selected containers into *ppHead. The total, or -1 (head untouched). */
int VELSDiskInfoEnumByContainer(const DISK_ENUM_SELECTION *pSelection, DISK_LIST **ppHead);
/* As VELSDiskInfoEnumByContainer, from the cache file while the hardware daemon runs. */
int VELSDiskInfoEnumCached(const DISK_ENUM_SELECTION *pSelection, DISK_LIST **ppHead);
/* Enumerates every disk and writes the cache file: 0 written, the count found when the file
 * cannot be created, -1 when an enumeration failed. */
int VELSDiskInfoEnumSave(const DiskHibernationFilter *pFilter);
/* 1 while the disk of szDevPath is being securely erased, else 0. */
int VELSDiskIsSecureErasing(const char *szDevPath);

VLIBC_END_DECLS

#ifdef __cplusplus
#include <memory>
namespace velshw {
// The one owner of a disk record and of a disk list for C++ callers.
struct DiskInfoFree {
    void operator()(DISK_INFO *p) const { VELSDiskInfoFree(p); }
};
using DiskInfoPtr = std::unique_ptr<DISK_INFO, DiskInfoFree>;
struct DiskListFree {
    void operator()(DISK_LIST *p) const { VELSDiskListFree(p); }
};
using DiskListPtr = std::unique_ptr<DISK_LIST, DiskListFree>;
} // namespace velshw
#endif

#endif
