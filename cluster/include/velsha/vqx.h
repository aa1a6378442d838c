/* Upgrade checks of the virtual-machine cluster. */
#ifndef VELSHA_VQX_H
#define VELSHA_VQX_H

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* 1 yes, 0 no, negative on failure. */
int VQXIsRunning(void);
int VQXIsIncompatibleUpgrading(void);
int VQXGetVXOVersion(int *build, int *smallFix);
int VQXGetCompatibleRecord(int *build, int *smallFix);
int VQXCheckCompatibleVersion(void);
int VQXUpgradePreHardCheck(void);
int VQXUpgradePreSoftCheck(void);
/* 0 done or not needed, 1 already upgrading incompatibly, 4 no prepare program, N its
 * exit status, -1 error. */
int VQXUpgradePrepare(void);
int VQXUpgradePrepareRollback(void);
int VQXGuestShutdown(void);

VLIBC_END_DECLS

#endif
