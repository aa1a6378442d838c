/* Feature flags of the appliance's settings files, the serial-line setup and the build banner. */
#ifndef VLIBC_CONF_H
#define VLIBC_CONF_H

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* 1 when key of the appliance's read-only settings file is "yes" (any case), else 0.
 * Reads the file on every call; the getters below keep its answer. */
int VLIBCConfSupportGet(const char *szKey);

/* Each getter answers 1 or 0. Most read their key once per process; the dual-head and
 * disaster-recovery flags also remember their answer across processes in marker files. */
int VLIBCConfSupportDualHead(void);
int VLIBCConfSystemdrRunning(void);
int VLIBCConfSupportRaid(void);
int VLIBCConfAliVxo(void);
int VLIBCConfIsPodunit(void);
int VLIBCConfBlockM2Sata(void);
int VLIBCConfIsVirtualPlatform(void);
int VLIBCConfRootOnIsolatedDisk(void);
int VLIBCConfSupportDiskCompatibility(void);
int VLIBCConfSupportDiskStatusDebug(void);
int VLIBCConfSupportMultipath(void);
int VLIBCConfSupportSas(void);
int VLIBCConfSupportVelsdriveAbility(void);
int VLIBCConfSupportUart2(void);

/* Sets the terminal line fd to 9600 baud, 8N1, raw, no flow control. -1 for a negative fd, else 0.
 */
int VLIBCSerialLineSetup(int fd);

/* Prints the one-line build banner of the help output to standard output. */
void VLIBCBuildBannerPrint(void);

VLIBC_END_DECLS

#endif
