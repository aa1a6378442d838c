/* Child processes: fork with preparation options, run by path with an argument vector and wait,
 * pipes to or from a child, and line reading that survives interrupted calls. */
#ifndef VLIBC_PROC_H
#define VLIBC_PROC_H

#include <stdbool.h>
#include <stdio.h>

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* Fork options: steps the child performs after the fork, always in this order:
 * priority, environment, locks, standard streams, descriptors, detach, session, directory. */
#define PROC_FORK_NULL_STDIO 0x01u     /* "/dev/null" on descriptors 0, 1 and 2 */
#define PROC_FORK_RELEASE_LOCKS 0x02u  /* close the lock files of the lock table */
#define PROC_FORK_CLOSE_FDS 0x04u      /* release locks, then close every descriptor from 3 */
#define PROC_FORK_PATH_ONLY_ENV 0x08u  /* clear the environment but PATH */
#define PROC_FORK_CHDIR_ROOT 0x10u     /* working directory "/" */
#define PROC_FORK_NEW_SESSION 0x20u    /* setsid */
#define PROC_FORK_DETACH 0x40u         /* fork twice; the caller gets 1 or -1, never a pid */
#define PROC_FORK_RESET_PRIORITY 0x80u /* nice 0 */
#define PROC_EXEC_AS_OWNER 0x100u      /* VLIBCExecl only: run as the owner of the program */

/* The usual sets: nearly every tool; copies with "/bin/cp"; the cluster's resource agent. */
#define PROC_FORK_STD 0xBBu
#define PROC_FORK_STD_NO_CHDIR 0xABu
#define PROC_FORK_STD_KEEP_ENV 0xB3u

/* 0 in the child, the child's pid in the parent (1 or -1 with PROC_FORK_DETACH), -1 on failure. */
VLIBC_MUST_CHECK int VLIBCProcFork(unsigned int flags);
/* Plain fork whose child has "/dev/null" on 0, 1 and 2. */
VLIBC_MUST_CHECK int VLIBCProcForkCloseIO(void);

/* A child for VLIBCProcRunWait: the program at path run with argv (argv[0] given by the caller),
 * or, when path is NULL, fn(arg), whose result becomes the child's exit status. */
typedef struct VLIBC_PROC_CHILD {
    const char *path;
    char *const *argv;
    int (*fn)(void *arg);
    void *arg;
    /* PROC_FORK_* steps of the child (never PROC_FORK_DETACH); PROC_EXEC_AS_OWNER for a program.
     * A function child with PROC_FORK_NULL_STDIO alone is forked by VLIBCProcForkCloseIO. */
    unsigned int flags;
    /* >= 0: the child's standard output, with "/dev/null" on its standard input and errors;
     * -1: the standard streams as the steps leave them. */
    int outFd;
} VLIBC_PROC_CHILD;

/* Results of VLIBCProcRunWait other than a wait status; errno says why, and the error record
 * too for the first and the last. */
#define VLIBC_PROC_NOT_STARTED (-1) /* fork or spawn failed (ERR_FORK_FAILED) */
#define VLIBC_PROC_NOT_RUN (-2)     /* the child started but the program could not be executed */
#define VLIBC_PROC_NOT_WAITED (-3)  /* the wait failed (ECHILD: reaped elsewhere) */

/* The one spawn-and-wait of the system: starts the child and waits for it; its status is kept
 * whatever this process's SIGCHLD setting (ignored, SA_NOCLDWAIT). The raw wait status (>= 0),
 * or one of the VLIBC_PROC_NOT_* values. */
VLIBC_MUST_CHECK int VLIBCProcRunWait(const VLIBC_PROC_CHILD *child);

/* Runs path with the vector {path, arg, ..., NULL} and waits: the exit status 0..255
 * (255 when the program could not be run), -1 on failure or death by a signal. Only -1 records
 * an error (ERR_EXEC_FAILED): a program's own non-zero status leaves the record as it was. */
VLIBC_MUST_CHECK int VLIBCExecl(const char *path, unsigned int flags, const char *arg,
                                ...) VLIBC_SENTINEL;
/* VLIBCExecl with PROC_FORK_STD. */
VLIBC_MUST_CHECK int VLIBCExeclStd(const char *path, const char *arg, ...) VLIBC_SENTINEL;
/* Runs path with the caller's vector and "/dev/null" as standard streams; with wait the exit
 * status, without it the child is detached and 0 is returned at once. */
VLIBC_MUST_CHECK int VLIBCExec(const char *path, char *const argv[], bool wait);

/* mode: exactly one of "r" / "w", plus "e" (keep close-on-exec), "p" (run as the program's owner),
 * "B" (read output and errors), "E" (read errors only). */
VLIBC_MUST_CHECK FILE *VLIBCProcPopen(const char *path, const char *mode, char *const argv[]);
VLIBC_MUST_CHECK FILE *VLIBCProcPopenl(const char *path, const char *mode, const char *arg,
                                       ...) VLIBC_SENTINEL;
/* The raw wait status of the child (exit status in bits 8..15), 0 when it was already reaped,
 * -1 on failure. */
int VLIBCProcPclose(FILE *stream);
/* Child-side fork handler: frees the pipe list's lock in the child. */
void VLIBCProcPopenAtforkChild(void);

char *VLIBCProcFgets(char *buf, int size, FILE *stream);

/* Closes every lock file that the calling thread's lock table holds open. */
int VLIBCFileLockCloseAll(void);

VLIBC_END_DECLS

#ifdef __cplusplus
#include <memory>
namespace vlibc {
// The one owner of a stream from VLIBCProcPopen or VLIBCProcPopenl (waits for the child).
struct PipeCloser {
    void operator()(FILE *stream) const { VLIBCProcPclose(stream); }
};
using UniquePipe = std::unique_ptr<FILE, PipeCloser>;
} // namespace vlibc
#endif

#endif
