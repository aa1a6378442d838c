/* The per-thread last-error triple (code, source file, line) and the log-line appender. */
#ifndef VLIBC_ERROR_H
#define VLIBC_ERROR_H

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

#define ERR_BUFFER_TOO_SMALL 0x0100
#define ERR_OUT_OF_MEMORY 0x0200
#define ERR_LOCK_FAILED 0x0400
#define ERR_UNLOCK_FAILED 0x0500
#define ERR_OPEN_FAILED 0x0900
#define ERR_READ_FAILED 0x0A00
#define ERR_WRITE_FAILED 0x0B00
#define ERR_BAD_PARAMETERS 0x0D00
#define ERR_KEY_NOT_FOUND 0x2000
#define ERR_SECTION_NOT_FOUND 0x2200
#define ERR_STAT_FAILED 0x2700
#define ERR_RENAME_FAILED 0x2800
#define ERR_EXEC_FAILED 0x2A00
#define ERR_BAD_FORMAT 0x4000
#define ERR_ICU_FAILED 0x8000
#define ERR_FORK_FAILED 0x9700
#define ERR_LIST_TOO_LONG 0xBF00
#define ERR_CLOSE_FAILED 0xE300

/* Records code, file and line, and beside them the errno of the moment. */
void VLIBCErrSet(int code, const char *file, int line);
/* The same with the errno value that goes with the failure (0 when no system call failed). */
void VLIBCErrSetErrno(int code, int errnum, const char *file, int line);
int VLIBCErrGet(void);
const char *VLIBCErrGetFile(void);
int VLIBCErrGetLine(void);
/* The errno value recorded with the last code. */
int VLIBCErrGetErrno(void);

/* Appends message and a line feed to path, flushed and synced to disk. */
int VLIBCErrorLogSet(const char *path, const char *message);

/* Records a failure at the statement that detected it. */
#define VLIBC_ERR_SET(code) VLIBCErrSet((code), __FILE__, __LINE__)
#define VLIBC_ERR_SET_ERRNO(code, errnum) VLIBCErrSetErrno((code), (errnum), __FILE__, __LINE__)

/* A failure in one statement: records the code and gives -1, as in
 * "return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);". */
#define VLIBC_ERR_FAIL(code) (VLIBC_ERR_SET(code), -1)
/* The same for a function whose failure value is another one (NULL, 0, false):
 * "return VLIBC_ERR_FAIL_AS(ERR_OUT_OF_MEMORY, nullptr);". */
#define VLIBC_ERR_FAIL_AS(code, value) (VLIBC_ERR_SET(code), (value))

/* The triple as callers append it to their messages: "... failed " VLIBC_ERR_FMT. */
#define VLIBC_ERR_FMT "[0x%04X %s:%d]"
#define VLIBC_ERR_ARGS VLIBCErrGet(), VLIBCErrGetFile(), VLIBCErrGetLine()

VLIBC_END_DECLS

#endif
