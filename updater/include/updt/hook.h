/* Pre- and post-update hooks, each run in a child process. */
#ifndef UPDT_HOOK_H
#define UPDT_HOOK_H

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
int UPDTHookForkRun(int (*hook)(void));
int UPDTHookVQXRollback(void);

VLIBC_END_DECLS

#endif
