// Process-wide state of the updater, written by main and read by the other steps.
#include <updt/updater.h>

char gUPDTVolumePath[UPDT_VOLUME_PATH_SIZE] = "/volume1";
char gUPDTLanguage[UPDT_LANGUAGE_SIZE] = "enu";
char gUPDTProgramPath[UPDT_PROGRAM_PATH_SIZE] = "";
char gUPDTUpdateDir[UPDT_UPDATE_DIR_SIZE] = "";
int gUPDTGroupUpdate = 0;
int gUPDTEmmcBoot = 0;
int gUPDTNetworkInstall = 0;
UPDT_BOOT_IMAGE gUPDTBootImages[UPDT_BOOT_IMAGE_COUNT] = {};
