/* The updater standing in for the system's reboot program: replaced and restored, and, when run
 * as "reboot", powering the appliance off with a power-on a few minutes later. */
#ifndef UPDT_REBOOT_H
#define UPDT_REBOOT_H

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* Waits for the event daemon to end, then programs the next power-on: 0, or -1 (or the failed
 * read of the BIOS clock). */
int UPDTRebootPrepare(void);
/* Sets the reboot program aside and copies "updater" of the current directory into its place:
 * 0, -1, or the failing copy's exit status. */
int UPDTRebootReplace(void);
/* Puts the system's reboot program (and in initrd mode its poweroff and halt links) back: 0, -1,
 * or the failing link's exit status. */
int UPDTRebootRestore(void);
/* As "reboot" (the last component of path): prepares the power cycle and powers off, 0 or the
 * preparation's failure; any other name: 1, nothing done; NULL: -1. */
int UPDTRebootMain(const char *path);

VLIBC_END_DECLS

#endif
