/* HA running state, role and cluster status. */
#ifndef VELSHA_HA_H
#define VELSHA_HA_H

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

int HAIsRunning(void);
int HAIsRoleActive(void);
int HAIsBinding(void);
int HAGetClusterStatus(void);
int HAIsCrmAlive(void);
int HAIsCorosyncAlive(void);
int HAIsPacemakerAlive(void);
int HANodeCheck(int nodeType);
int HANodeStatusGet(const char *hostName);
int HAGetSN(int custom, char *buffer, int size);

VLIBC_END_DECLS

#endif
