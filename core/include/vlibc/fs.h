/* Mounted file systems: free space of a path, a record per mount point from "/proc/mounts" and
 * statfs, the mount points under a prefix, and directory creation with all parents. */
#ifndef VLIBC_FS_H
#define VLIBC_FS_H

#include <stdint.h>
#include <sys/types.h>

#include <vlibc/cdefs.h>
#include <vlibc/list.h>

VLIBC_BEGIN_DECLS

/* Error codes of directory creation. */
#define ERR_FILE_EXISTS 0x0800   /* the last component exists and is not a directory */
#define ERR_MKDIR_FAILED 0x3C00  /* mkdir failed */
#define ERR_NOT_DIRECTORY 0xA100 /* an inner component exists and is not a directory */

/* State of a mount. */
#define FS_STATE_RW 1
#define FS_STATE_RO 2 /* options begin with "ro" or contain "corrupt" */

/* File-system type codes. */
#define FS_TYPE_FAT 0
#define FS_TYPE_EXT3 1 /* ext2/ext3 (ext4 not named "ext4") and tmpfs */
#define FS_TYPE_EXT4 2
#define FS_TYPE_BTRFS 3
#define FS_TYPE_NTFS 5
#define FS_TYPE_CIFS 6
#define FS_TYPE_HFSPLUS 7
#define FS_TYPE_ISO9660 8
#define FS_TYPE_UDF 9
#define FS_TYPE_GLUSTERFS 10
#define FS_TYPE_UBIFS 11
#define FS_TYPE_GVFS 12
#define FS_TYPE_AUFS 13
#define FS_TYPE_NFS 14
#define FS_TYPE_EXFAT 18
#define FS_TYPE_BKUPVFS 20
#define FS_TYPE_DEDUP 22

typedef struct _tag_FS_INFO {
    char szMountPoint[256]; /* the path as asked for */
    char szDevice[256];     /* the mount's source */
    uint64_t availBytes;    /* available to unprivileged users */
    uint64_t totalBytes;
    int state; /* FS_STATE_* */
    int type;  /* FS_TYPE_* */
    uint64_t freeInodes;
    uint64_t totalInodes;
} FS_INFO;

/* Mount filter bits: options begin with "rw" / with "ro"; 0 selects every mount. */
#define FS_FILTER_RW 0x1u
#define FS_FILTER_RO 0x2u

typedef struct _tag_VLIB_FS_FILTER {
    const char *szPrefix; /* mount directories must begin with it; NULL for any */
    uint32_t flags;       /* FS_FILTER_* */
} VLIB_FS_FILTER;

/* Bytes available to unprivileged users on the file system of path; 0 on failure. */
uint64_t VLIBFSGetAvailSize(const char *szPath);

/* One record per path of the list that is a recognised mount point (slots in list order, NULL
 * for the others; the caller frees each record with FSInfoFree, then the array with free).
 * Returns the number of records, or -1 with *pppInfo set to NULL. */
int FSInfoGetAll(const VLIBSZLIST *pList, FS_INFO ***pppInfo);
/* 1 with the record of a mount point, 0 when path is none (*ppInfo NULL), -1 on failure. */
int FSInfoGet(const char *szPath, FS_INFO **ppInfo);
void FSInfoFree(FS_INFO *pInfo);

/* Appends the mount directories that pass the filter (NULL: all) to *ppList; 0 or -1. */
int VLIBFSPathEnum(const VLIB_FS_FILTER *pFilter, VLIBSZLIST **ppList);

/* Creates path and its missing parents. *ppFailPos (may be NULL) points into szPath at the end
 * of the component that failed, or of the last one handled. replace: a non-directory in the way
 * is removed. uid/gid -1: no owner change; mode -1: 0777 under the current umask, otherwise the
 * exact bits. 0, or -1 with the error code and errno set. */
int VELSFSMkdirP(const char *szPath, const char **ppFailPos, int replace, uid_t uid, gid_t gid,
                 mode_t mode);

VLIBC_END_DECLS

#ifdef __cplusplus
#include <memory>
namespace vlibc {
// The one owner of a record from FSInfoGet or FSInfoGetAll for C++ callers.
struct FsInfoFree {
    void operator()(FS_INFO *info) const { FSInfoFree(info); }
};
using FsInfoPtr = std::unique_ptr<FS_INFO, FsInfoFree>;
} // namespace vlibc
#endif

#endif
