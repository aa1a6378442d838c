/* The pre-check run with -p: blocking and warning checks with per-language messages. */
#ifndef UPDT_COMPAT_H
#define UPDT_COMPAT_H

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* 0 nothing to tell, 62 blocked, warned or failed. */
int UPDTCheckUpgradeCompat(void);

VLIBC_END_DECLS

#endif
