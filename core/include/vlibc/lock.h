/* File locks: named advisory flock locks on the appliance's well-known lock files, counted per
 * thread, and a lock on an arbitrary file handed to the caller as a descriptor. */
#ifndef VLIBC_LOCK_H
#define VLIBC_LOCK_H

#include <vlibc/cdefs.h>

#include <stdint.h>
#include <stdio.h>

VLIBC_BEGIN_DECLS

/* Lock bits of a request; the low four bits of a request carry the flock operation
 * (LOCK_SH 1, LOCK_EX 2, LOCK_NB 4), e.g. VLIBC_LOCK_HOST | LOCK_SH | LOCK_NB == 0x105. */
#define VLIBC_LOCK_PW 0x10
#define VLIBC_LOCK_GR 0x20
#define VLIBC_LOCK_SMB 0x40
#define VLIBC_LOCK_RC 0x80
#define VLIBC_LOCK_HOST 0x100
#define VLIBC_LOCK_EXPORTS 0x200
#define VLIBC_LOCK_NW 0x400
#define VLIBC_LOCK_VELSINFO 0x800
#define VLIBC_LOCK_APPLE 0x1000
#define VLIBC_LOCK_SNMP 0x2000
#define VLIBC_LOCK_WIN 0x4000
#define VLIBC_LOCK_TAPEBKP 0x8000
#define VLIBC_LOCK_CONNECT 0x10000
#define VLIBC_LOCK_USBIDMAP 0x20000
#define VLIBC_LOCK_DUSERUID 0x40000
#define VLIBC_LOCK_DUSERGID 0x80000
#define VLIBC_LOCK_FSTAB 0x100000
#define VLIBC_LOCK_HOTSWAP 0x200000
#define VLIBC_LOCK_SPACE 0x400000
#define VLIBC_LOCK_TTYS1 0x800000
#define VLIBC_LOCK_SRVMGR 0x1000000
#define VLIBC_LOCK_VELSMOUNT 0x2000000
#define VLIBC_LOCK_LUNBKPTASK 0x4000000
#define VLIBC_LOCK_LUNBKP_ENV 0x8000000
#define VLIBC_LOCK_PKG 0x10000000
#define VLIBC_LOCK_FTP_CURRLOG 0x20000000
#define VLIBC_LOCK_SSHD_REFERNCE 0x40000000
#define VLIBC_LOCK_SFTP_CURRLOG ((int)0x80000000u)

/* The number of named locks; the table holds one more entry, whose type is 0, as its end. */
#define VLIBC_LOCK_COUNT 28

/* One entry of the calling thread's lock table. */
typedef struct _VLIBC_FILE_LOCK {
    FILE *stream;     /* the open lock file while this thread holds the lock, else null */
    const char *path; /* the lock file */
    int32_t type;     /* the entry's bit; 0 ends the table */
    int32_t count;    /* takes by this thread not yet released */
    int32_t mode;     /* the flock operation it was taken with */
} VLIBC_FILE_LOCK;

/* Takes every lock whose bit is in request with the operation in its low four bits, retrying every
 * 50 ms up to timeout seconds (0: one try, -1: no limit). 0 when all are held, else -1. */
int VLIBCFileLock(int request, int timeout);
/* Releases one take of every held lock whose bit is in bits. 0, or -1 when a release failed. */
int VLIBCFileUnlock(int bits);
/* Opens (creating) path and flocks it shared or exclusive, non-blocking, retrying as VLIBCFileLock.
 * 1 when locked, 0 otherwise; *pFd stays open either way once the open succeeded. */
int VLIBCFileLockTimeByFile(const char *path, int exclusive, int timeout, int *pFd);
/* Unlocks and closes a descriptor from VLIBCFileLockTimeByFile. 1, or 0 on failure. */
int VLIBCFileUnlockByFile(int fd);
/* The calling thread's lock table, ended by an entry of type 0. */
VLIBC_FILE_LOCK *VLIBCFileLockTableGet(void);
/* Creates every missing lock file (mode 0444) in the lock directory. 0, or -1. */
int VLIBCFileLockCheckDir(void);

VLIBC_END_DECLS

#endif
