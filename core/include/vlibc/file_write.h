/* Settings files: writers of the key=value / [section] format read by vlibc/file.h. The key
 * writers never change a file in place: they write a complete temporary file in the same
 * directory, give it the target's owner and mode, sync it and rename it over the target, so a
 * reader sees the old or the new file, never a mixture. A symbolic link at the path is followed
 * for reading, except in a sticky directory such as /tmp, where it is refused (ERR_OPEN_FAILED). */
#ifndef VLIBC_FILE_WRITE_H
#define VLIBC_FILE_WRITE_H

#include <vlibc/cdefs.h>
#include <vlibc/hash.h>

#include <stdio.h>

VLIBC_BEGIN_DECLS

/* The line formats a writer accepts (null means the plain one). Keys must not hold a line break
 * or "=", values no line break. */
#define VLIBC_FILE_FORMAT_PLAIN "%s=%s\n"
#define VLIBC_FILE_FORMAT_QUOTED "%s=\"%s\"\n"

/* Sets key to value in path: the first line of the key is replaced, later ones are dropped, and
 * a missing key is appended; a missing file is created. 1, or -1. */
int VLIBCFileSetKeyValue(const char *path, const char *key, const char *value, const char *format);
/* In one pass, drops the lines of the keys in removeHash (may be null) and replaces the first
 * line of each key in setHash; keys of setHash not in the file are appended in slot order. Keys
 * found in the file are removed from both hashes. Returns the number of lines replaced, removed
 * or added, or -1. */
int VLIBCFileSetKeys(const char *path, VLIBSZHASH *setHash, VLIBSZHASH *removeHash,
                     const char *format);
/* Writes the whole hash as the content of path, truncating it in place. 0, or -1. */
int VLIBCFileSetPair(const char *path, const VLIBSZHASH *hash, const char *format);
/* 1 when format is one the writers accept (null included), else 0 (ERR_BAD_FORMAT). */
int VLIBCFileCheckFormat(const char *format);
/* 0 when path is a regular file or was created empty, -1 otherwise. */
int VLIBCFileTouch(const char *path);

/* VLIBCHashFileHash2File (stream, section, hash, format) is declared in vlibc/hash.h. */

VLIBC_END_DECLS

#endif
