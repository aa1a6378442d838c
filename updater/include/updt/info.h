/* Readers of an installed system's and of an update's version records, the payload list of the
 * update directory, and file-system flushing. */
#ifndef UPDT_INFO_H
#define UPDT_INFO_H

#include <stddef.h>
#include <stdint.h>

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* Error numbers the readers report. */
#define UPDT_ERR_SYS_VERSION 6 /* a version key of the installed system is missing or bad */
#define UPDT_ERR_PATCH_VERSION                                                                     \
    7                           /* the update's VERSION file or one of its keys is missing or bad */
#define UPDT_ERR_SYS_UNIQUE 8   /* the installed system's "unique" is missing */
#define UPDT_ERR_PATCH_UNIQUE 9 /* the update's "unique" is missing */

/* Rows of the payload list. */
#define UPDT_PAYLOAD_ROW 256

/* Version record of an installed system (root/etc.defaults/{VERSION,velsinfo.conf}). */
typedef struct _tag_UPDT_SYSTEM_INFO {
    int majorversion;
    int minorversion;
    int versioncode; /* majorversion * 100 + minorversion % 100 */
    int buildnumber;
    int buildphase;
    char productversion[32];
    char unique[128];
    char os_name[8];
} UPDT_SYSTEM_INFO;

/* Version record of an update (its VERSION file): also the package record that the space check
 * fills and the extraction reads. Sizes are in KB. */
typedef struct _tag_UPDT_PATCH_INFO {
    char unique[128];
    char productversion[32];
    int majorversion;
    int minorversion;
    int buildphase;
    int buildnumber;
    int versioncode;
    uint64_t extractsize;        /* the root file system on the system partition */
    uint64_t packageextractsize; /* the packages, extracted on a volume */
    uint64_t indexdbextractsize;
    uint64_t velshdpackimgextractsize;
} UPDT_PATCH_INFO;

/* 0, or -1 with *pErr set to UPDT_ERR_* (not set for a NULL argument). */
int UPDTGetSystemInfo(const char *szRoot, UPDT_SYSTEM_INFO *pInfo, int *pErr);
int UPDTGetPatchInfo(const char *szDir, UPDT_PATCH_INFO *pInfo, int *pErr);

/* Names of the payload files of dir, one per 256-byte row of a buffer of cbBuf bytes; 0, -1 for
 * a bad argument, -5 when the directory cannot be opened, -7 when the buffer is full. */
int UPDTListPayload(const char *szDir, char (*rgszPathInfo)[UPDT_PAYLOAD_ROW], size_t cbBuf,
                    int *pCount);

/* syncfs of the root file system; 0 or -1. */
int UPDTSyncFS(void);
/* "/bin/sync", with the system status dumped before and after when dump is set; 0 or the
 * negative result of the failed step. */
int UPDTSync(int dump);

VLIBC_END_DECLS

#endif
