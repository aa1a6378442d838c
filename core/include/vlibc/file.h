/* Settings files: readers of the appliance's key=value / [section] format, and the small file and
 * directory helpers that go with them. The writers (vlibc/file_write.h) share the same grammar. */
#ifndef VLIBC_FILE_H
#define VLIBC_FILE_H

#include <vlibc/cdefs.h>
#include <vlibc/hash.h>
#include <vlibc/list.h>

VLIBC_BEGIN_DECLS

#define FILE_GET_LAST 0x1     /* VLIBCFileGetKeyValue: the last matching line wins */
#define FILE_MATCH_PREFIX 0x2 /* VLIBCFileLineMatch: the pattern must start the line */
#define FILE_MATCH_SUFFIX 0x4 /* VLIBCFileLineMatch: the pattern must end the line */
#define FILE_ENUM_DIR 0x40    /* VLIBCFileEnumDir: list directories */
#define FILE_ENUM_FILE 0x80   /* VLIBCFileEnumDir: list regular files */
#define FILE_MATCH_CASE 0x400 /* VLIBCFileLineMatch: compare ignoring case */

/* Value of key into buffer (trimmed, one pair of double quotes removed). Returns the value's size
 * including its terminating zero, 0 when the key is absent (ERR_KEY_NOT_FOUND), -1 on failure.
 * A null buffer with size 0 asks only for the size. */
int VLIBCFileGetKeyValue(const char *path, const char *key, char *buffer, int size, int flags);
/* count keys of one file, read once: results[i] is what VLIBCFileGetKeyValue(path, keys[i],
 * buffers[i], sizes[i], flags) gives. 0, or -1 when the file cannot be read (every result -1). */
int VLIBCFileGetKeyValues(const char *path, const char *const keys[], char *const buffers[],
                          const int sizes[], int results[], int count, int flags);
/* 1 when key's value equals value ignoring ASCII case, else 0. */
int VLIBCFileCheckKeyValue(const char *path, const char *key, const char *value);
/* 1 when line is a key line of key, else 0. */
int VLIBCFileLineKeyMatch(const char *line, const char *key);
/* Adds the wanted keys (every key when keys is null or empty) to *pHash in one pass; keys are
 * split from values at the first of the separator characters. Entries in the hash, or -1. */
int VLIBCFileGetKeys(const char *path, const VLIBSZLIST *keys, VLIBSZHASH **pHash,
                     const char *separators);
/* Adds every key=value pair of the file to *pHash. Entries in the hash, or -1. A line without
 * a pair is passed over and leaves ERR_BAD_PARAMETERS recorded (also in VLIBCFileGetSection). */
int VLIBCFileGetPair(const char *path, VLIBSZHASH **pHash);
/* Adds the pairs of the first section of that name to *pHash. Entries in the hash, or -1. */
int VLIBCFileGetSection(const char *path, const char *section, VLIBSZHASH **pHash);
/* One key of one section into szValue (cut to cbValue - 1 characters). 0, or -1. */
int VLIBCFileGetSectionValue(const char *szFile, const char *szSection, const char *szKey,
                             char *szValue, int cbValue);
/* Pushes the name of every section header onto *pList. Entries in the list, or -1. */
int VLIBCFileEnumSection(const char *path, VLIBSZLIST **pList);
/* 1 when the first length bytes of line are a section header, else 0. */
int VLIBCFileIsSectionLine(const char *line, int length);
/* 1 and the header's name in buffer when it is shorter than size, else 0. */
int VLIBCFileSectionNameGet(const char *line, int length, char *buffer, int size);
/* 1 when line is the header of section, 0 when not, -1 for a null argument. */
int VLIBCFileMatchSection(const char *line, int length, const char *section);
/* Pushes every line (newline included, at most 1023 bytes a piece) onto *pList.
 * 0 at the end of the file, -1 on failure. */
int VLIBCFileReadLines(const char *path, VLIBSZLIST **pList);
/* 1 when pattern occurs in line (at its start, at its end, anywhere; flags FILE_MATCH_*). */
int VLIBCFileLineMatch(const char *line, const char *pattern, int flags);
/* 1 when path is, or leads through symbolic links to, a regular file; sets no error. */
int VLIBCFileExist(const char *path);
/* 1 when the absolute path is a directory, else 0. */
int VLIBCFileCheckDir(const char *path);
/* Pushes the names of dir's entries (FILE_ENUM_DIR, FILE_ENUM_FILE; filtered by pattern with
 * VLIBCFileLineMatch when given) onto *pList. Entries in the list, or -1. */
int VLIBCFileEnumDir(const char *dir, const char *pattern, VLIBSZLIST **pList, int flags);

VLIBC_END_DECLS

#endif
