/* The updater's process-wide state and its shared command helpers. */
#ifndef UPDT_UPDATER_H
#define UPDT_UPDATER_H

#include <updt/boot_patch.h>
#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

#define UPDT_VOLUME_PATH_SIZE 32
#define UPDT_LANGUAGE_SIZE 8
#define UPDT_PROGRAM_PATH_SIZE 1024
#define UPDT_UPDATE_DIR_SIZE 256

/* Written by main only. */
extern char gUPDTVolumePath[UPDT_VOLUME_PATH_SIZE];   /* default "/volume1" */
extern char gUPDTLanguage[UPDT_LANGUAGE_SIZE];        /* default "enu" */
extern char gUPDTProgramPath[UPDT_PROGRAM_PATH_SIZE]; /* argv[0], saved by -p */
extern char gUPDTUpdateDir[UPDT_UPDATE_DIR_SIZE];     /* the directory the update runs in */
extern int gUPDTGroupUpdate;                          /* -g */
extern int gUPDTEmmcBoot;                             /* "support_emmc_boot" */
extern int gUPDTNetworkInstall;                       /* "/initrd" does not exist */
extern UPDT_BOOT_IMAGE gUPDTBootImages[UPDT_BOOT_IMAGE_COUNT];

/* Runs the line through the shell: 0 when it exited with 0, else -1 (NULL too). */
VLIBC_MUST_CHECK int UPDTExecute(const char *command);

/* Unmounts path ("umount -f" in network-install mode, else "umount -R"); the exit status. */
int UPDTUmount(const char *path);

VLIBC_END_DECLS

#endif
