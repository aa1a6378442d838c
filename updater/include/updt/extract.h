/* The root file system and package payloads: moving or extracting them onto the volume,
 * removing them again, and mounting the installed system partition at "/tmpRoot". */
#ifndef UPDT_EXTRACT_H
#define UPDT_EXTRACT_H

#include <stdint.h>

#include <updt/info.h>
#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* 0 mounted (or already mounted from device), else the failing command's exit status. */
int UPDTMountRoot(const char *device);
/* decompress: 1 decompresses "hda1.tgz" to "VelsUpgrade.tar", 0 may move it. 0 or -1. */
int UPDTExtractPackage(const UPDT_PATCH_INFO *package, int decompress);
/* Removes the payload targets under the volume path; always 0. */
int UPDTRemovePayload(void);
int UPDTCopyFile(const char *source, const char *destination, int64_t expected, int64_t bufferSize);
int UPDTVerifyFile(const char *first, const char *second, int64_t expected, int64_t bufferSize);
int UPDTMoveFile(const char *source, const char *destination);

VLIBC_END_DECLS

#endif
