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

/* Bytes handled so far by UPDTCopyFile and UPDTVerifyFile together, and the bytes they are to
 * handle in all; while the total is 0 they write no progress. */
extern uint64_t gUPDTBytesHandled;
extern uint64_t gUPDTBytesToHandle;

/* Chunked copy (the destination is created or truncated) and byte-for-byte comparison of two
 * files of expected bytes, in chunks of bufferSize bytes. 0, or -1 (also when the source ends
 * before expected bytes). Each chunk writes progress 'P' 60..100 while a total is set. */
int UPDTCopyFile(const char *source, const char *destination, int64_t expected, int64_t bufferSize);
int UPDTVerifyFile(const char *first, const char *second, int64_t expected, int64_t bufferSize);
/* "/bin/mv -f source destination"; 0 or -1. */
int UPDTMoveFile(const char *source, const char *destination);

VLIBC_END_DECLS

#endif
