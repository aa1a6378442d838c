/* String helpers (splitting into lists, trimming, lower-casing, replacing) and the Unicode
 * pieces the case-insensitive lists rely on (upper-casing, case-insensitive comparison). */
#ifndef VLIBC_STR_H
#define VLIBC_STR_H

#include <vlibc/cdefs.h>
#include <vlibc/list.h>

#include <unicode/ucol.h>
#include <unicode/umachine.h>

VLIBC_BEGIN_DECLS

/* Pushes every non-empty token of string; returns their number, or -1. */
int VLIBCStrTok(const char *string, const char *delimiters, VLIBSZLIST **pList);
/* Next non-empty token, cutting *cursor in place; null at the end. */
char *VLIBCStrTokNext(char **cursor, const char *delimiters);
/* Pushes every token of string, empty ones included; returns their number, or -1. */
int VLIBCStrSep(const char *string, const char *delimiters, VLIBSZLIST **pList);
/* Pushes the trimmed key and value of "key=value"; 0 or -1. */
int VLIBCStrSepPair(const char *line, VLIBSZLIST **pList);

/* Trims blanks (" \t\n\r") and one pair of enclosing double quotes into destination (null or
 * source: in place). Returns the length, or -1. */
int VLIBCStrTrimSpace(char *source, char *destination);
/* Trims the given characters (blanks when null). Returns the length, or -1. */
int VLIBCStrTrim(char *source, char *destination, const char *characters);

/* Lower-cases the ASCII letters of source into destination (size bytes) and returns it; null on
 * failure. The function writes only through destination: to lower a buffer in place pass it as
 * both source and destination. A null destination is refused (ERR_BAD_PARAMETERS). */
char *VLIBCStrCaseLower(const char *source, char *destination, int size);

/* Replaces the first occurrence of find, into output or (null) in place; size is the buffer's
 * size. 1 replaced, 0 absent, -1 failure. */
int VLIBCStrReplace(char *string, const char *find, const char *replacement, char *output,
                    int size);

/* Upper-cases UTF-8 into destination (size bytes). Returns the length in bytes of the result;
 * with size 0 only the length is computed. A result that does not fit leaves destination empty
 * and returns -1 with ERR_BUFFER_TOO_SMALL. */
int VLIBCUnicodeUTF8StrUpper(const char *source, char *destination, int size);
/* Upper-cases UTF-16 into *destination (a malloc'd buffer of capacity code units, grown with
 * realloc when too small; the result is always terminated). Returns the length, or -1. */
int VLIBCUnicodeUTF16StrUpper(const UChar *source, UChar **destination, int capacity);
/* -1, 0 or 1 as a sorts before, equal to or after b ignoring case; -2 on failure. */
int VLIBCUnicodeUTF8StrCaseCmp(const char *a, const char *b);
/* The process's root-locale collator, or null (ERR_OPEN_FAILED). */
UCollator *VLIBCUnicodeOpenCollator(void);

VLIBC_END_DECLS

#endif
