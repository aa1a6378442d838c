/* Disk-action database: disk models that need special treatment (power management, write cache,
 * NCQ, time-outs, features to switch off), read from the maker's XML files. */
#ifndef VELSHW_DISK_ACTION_H
#define VELSHW_DISK_ACTION_H

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* Action codes; bit n of an action mask stands for code n. */
typedef enum {
    DISK_ACTION_APM_255 = 0,
    DISK_ACTION_APM_254 = 1,
    DISK_ACTION_NCQ_OFF = 2,
    DISK_ACTION_NCQ_ON = 3,
    DISK_ACTION_WD_IDLE_CHECK = 4,
    DISK_ACTION_DSLEEP_WCACHE_OFF = 5,
    DISK_ACTION_WD_IDLE_OFF = 6,
    DISK_ACTION_WCACHE_OFF = 7,
    DISK_ACTION_HIBERNATION_OFF = 8,
    DISK_ACTION_DSLEEP_OFF = 9,
    DISK_ACTION_TIMEOUT_15 = 10,
    DISK_ACTION_TIMEOUT_23 = 11,
    DISK_ACTION_SECERA_OFF = 12,
    DISK_ACTION_EPC_OFF = 13,
    DISK_ACTION_SCT_OFF = 14,
    DISK_ACTION_WCACHE_OFF_DISABLE = 15,
    DISK_ACTION_TRIM_OFF = 16,
    DISK_ACTION_DZAT_OFF = 17,
    DISK_ACTION_DSL_OFF = 18,
    DISK_ACTION_NCQ_ADJUST = 19,
    DISK_ACTION_DUMMY = 20,
    DISK_ACTION_START_STOP = 21,
    DISK_ACTION_FW_UPGRADE_IN_VXO_UPGRADE = 22,
    DISK_ACTION_NONE = 23
} DISK_ACTION;

/* One entry of the database. */
typedef struct {
    char szModel[32];       /* extended expression for the disk model, or "ALL" */
    char szFirmware[32];    /* must occur in the disk's firmware, without case */
    char szSerial[32];      /* kept, not used for matching */
    char szAction[32];      /* the keyword as the table spells it */
    char szEunit[32];       /* must occur in the expansion unit's name, without case, or "ALL" */
    int internal;           /* 1: internal disks only */
    char szVersion[32];     /* build-number ranges "LOW-HIGH,...,LOW-$" */
    char szVendor[32];      /* extended expression for the vendor */
    char szAdapterCard[32]; /* extended expression for the M.2 card's model name */
    int actionCode;         /* DISK_ACTION */
    char szExtraInfo[32];   /* free text handed to the action */
} DISK_ACTION_ENTRY;

typedef struct {
    int count;
    DISK_ACTION_ENTRY *pEntries;
} DISK_ACTION_ENTRY_LIST;

/* The actions that apply to one disk, in database order. */
typedef struct _DISK_ACTION_LIST {
    int action;
    struct _DISK_ACTION_LIST *next;
    char szExtraInfo[32];
} DISK_ACTION_LIST;

/* The actions for the disk: the mask and a new list in *ppList (which must be empty). 0 or -1. */
int VELSDiskConfigDiskActionGet(const char *szDevPath, unsigned int *pMask,
                                DISK_ACTION_LIST **ppList);
/* "diskaction.xml" of szDir, then the model's custom file. 0 or -1 (ERR 0x2B00). */
int VELSDiskActionDbLoad(const char *szDir, DISK_ACTION_ENTRY_LIST *pList);
/* Appends the entries that szXPath selects in szPath. With missingOk a missing or unreadable
 * file, or one without entries, adds nothing and gives 0. 0 or -1. */
int VELSDiskParseEnum(const char *szPath, DISK_ACTION_ENTRY_LIST *pList, const char *szXPath,
                      int missingOk);
void VELSDiskParseEnumFree(DISK_ACTION_ENTRY_LIST *pList);
/* The code of a keyword (without case) and its spelling in the table. 0, or -1 (code 23). */
int VELSDiskParseAction(const char *szKeyword, int *pCode, char *szName, int cbName);
/* szTemplate with its "%s" replaced by the appliance's model, lower-cased. 0 or -1. */
int VELSDiskDbModelReplaceName(const char *szTemplate, char *szPath, int cbPath);
void VELSDiskActionListFree(DISK_ACTION_LIST **ppList);
/* 1 when build lies in one of the ranges of szVersion, else 0. */
int VELSDiskActionVersionMatch(const char *szVersion, int build);
/* 1 when szVendorRe is empty or matches the disk's vendor, else 0. */
int VELSDiskActionVendorMatch(const char *szDevPath, const char *szVendorRe);
/* 1 when szCardRe is empty or the disk sits on an M.2 card whose model name it matches. */
int VELSDiskActionAdapterCardMatch(const char *szDevPath, const char *szCardRe);

VLIBC_END_DECLS

#endif
