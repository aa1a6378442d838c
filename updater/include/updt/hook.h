/* Pre- and post-update hooks, each run in a child process. */
#ifndef UPDT_HOOK_H
#define UPDT_HOOK_H

#include <stdbool.h>
#include <stddef.h>
#include <stdio.h>

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

#define UPDT_HOOK_TYPE_PRE 1
#define UPDT_HOOK_TYPE_POST 0

#define UPDT_HOOK_KIND_SOFT 1
#define UPDT_HOOK_KIND_HARD 2

typedef struct {
    unsigned int version; /* highest build that needs the hook; 0 means every build */
    int (*hook)(void);
    int kind;
} UPDT_HOOK_ENTRY;

/* Type 1 runs the pre-update table, any other the post-update table. */
int UPDTHookRunType(int type);
int UPDTHookRunEntry(const UPDT_HOOK_ENTRY *entry, unsigned int build);
VLIBC_MUST_CHECK int UPDTHookForkRun(int (*hook)(void));
int UPDTHookVQXRollback(void);

/* The pre-update hooks: each 0 on success. */
int UpdateVelsPKIVaultKey(void);
int UPDTHookCopyHAInfo(void);
int UPDTHookHAPatchAis(void);
int UPDTHookHAPatchAisLegacy(void);
int UPDTHookVQXPrepare(void);
int UPDTHookSyncKPTI(void);

/* Reads stream to its end into a new buffer at *out (which must be NULL): the bytes stored
 * including the terminating zero, 0 on failure. */
size_t UPDTReadStreamAll(FILE *stream, char **out);
/* Formats into a 512-byte buffer: the length, or -1 when the text does not fit. */
int UPDTFormat512(char *buffer, const char *format, ...) __attribute__((format(printf, 2, 3)));
/* Asks the HA peer to set its KPTI mitigation: 1 when it confirmed, else 0. */
int UPDTHASetRemoteKPTI(bool enable);

VLIBC_END_DECLS

#endif
