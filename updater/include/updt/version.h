/* Whether an update may be applied over an installed system. */
#ifndef UPDT_VERSION_H
#define UPDT_VERSION_H

#include <updt/info.h>
#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* Error numbers of the comparison. */
#define UPDT_ERR_NOT_NEWER 10     /* the update's build is not newer than the installed one */
#define UPDT_ERR_MAJOR_TOO_OLD 13 /* a major version below 2 on either side */
#define UPDT_ERR_NEED_INTERIM 20  /* the installed system must take an interim version first */

/* 0 when the update may be applied over the installed system, -1 with *pErr set when not.
 * Refusals the user can act on leave "extramsg" in the message file; an accepted update writes
 * the upgrade line to the update log. */
int UPDTCompareVersion(const UPDT_SYSTEM_INFO *pInstalled, const UPDT_PATCH_INFO *pUpdate,
                       int networkInstall, int fromDisk, int *pErr);

/* Compares dotted versions ("6.2.1", "7.0.rc"): 1, 0 or -1. */
int UPDTCompareVersionText(const char *szA, const char *szB);

VLIBC_END_DECLS

#endif
