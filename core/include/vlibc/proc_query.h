/* Queries about running processes, pid files, and read/write calls that retry when interrupted. */
#ifndef VLIBC_PROC_QUERY_H
#define VLIBC_PROC_QUERY_H

#include <stddef.h>
#include <sys/types.h>

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* Processes whose command line contains pattern. With pids: stores up to max pids and returns the
 * count. Without: 1 at the first match, 0 when none. -1 on failure. */
int VLIBCProcPs(const char *pattern, int *pids, int max);
int VLIBCProcIsAlive(const char *pattern);
int VLIBCProcCmdlineMatch(int pid, const char *pattern);
/* 1 when the process is not inside a container. */
int VLIBCProcIsOnHost(int pid);
/* 1 when a process with this pid (above 0) exists, also one of another user. */
int VLIBCProcIsPidAlive(int pid);

/* The pid in the file (1..INT_MAX), 0 when it holds none, -1 when it cannot be opened. */
int VLIBCProcPidFileRead(const char *path);
int VLIBCProcSignalByPidFile(const char *path, int signal);
int VLIBCProcIsAliveByPidFile(const char *path);

ssize_t VLIBCProcRead(int fd, void *buf, size_t size);
ssize_t VLIBCProcWrite(int fd, const void *buf, size_t size);

VLIBC_END_DECLS

#endif
