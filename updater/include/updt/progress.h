/* The three report files that the upgrade machinery reads: progress, message and update log. */
#ifndef UPDT_PROGRESS_H
#define UPDT_PROGRESS_H

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* Writes "<letter>:<value>:      " over the start of the progress file; values above 100
 * are written as 100. Errors are ignored. */
void UPDTSetProgress(char letter, int value);

/* Appends "<local time>\t<message>" to the update log. NULL does nothing; errors are ignored. */
void UPDTWriteLog(const char *message);

/* Replaces the whole message file with the one line key="value". Returns the result of
 * UPDTWriteFileLocked; -1 for a NULL argument, a line break in either or "=" in the key. */
int UPDTSetMessage(const char *key, const char *value);

/* Writes text at the start of path under an exclusive flock. wait != 0 retries a busy lock
 * up to 20 more times. 0 written, -1 cannot open, -2 lock not taken, -3 write failed. */
int UPDTWriteFileLocked(const char *path, const char *text, int wait);

VLIBC_END_DECLS

#endif
