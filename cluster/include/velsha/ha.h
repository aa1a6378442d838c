/* HA running state, role and cluster status; the library's utilities (log writer, strings, host
 * names, interface names, resource locks, priority, serial number); status files, enabled
 * interfaces and the cluster tools' environment. The configuration is in velsha/ha_conf.h. */
#ifndef VELSHA_HA_H
#define VELSHA_HA_H

#include <vlibc/cdefs.h>

#include <stdio.h>

VLIBC_BEGIN_DECLS

/* Node types. */
#define HA_NODE_NONE 0
#define HA_NODE_LOCAL 1
#define HA_NODE_REMOTE 2
#define HA_NODE_HOST0 3
#define HA_NODE_HOST1 4

/* Status bits of a node in the node-status file. */
#define HA_NODE_ST_UNCLEAN 0x02
#define HA_NODE_ST_ONLINE 0x04
#define HA_NODE_ST_OFFLINE 0x08
#define HA_NODE_ST_STANDBY 0x10
#define HA_NODE_ST_ONFAIL 0x20
#define HA_NODE_ST_PENDING 0x40

/* 1 when HA runs on this unit, else 0. */
int HAIsRunning(void);
/* 1 when HA runs and this unit holds the active role, else 0. */
int HAIsRoleActive(void);
/* 1 when the cluster has a passive server (status 1 or 2), 0 without one (5), else -1. */
int HAIsBinding(void);
/* The cluster status code 1 to 5. */
int HAGetClusterStatus(void);
/* 1 when both cluster daemons are alive (each: 1 when its pid file's process lives). */
int HAIsCrmAlive(void);
int HAIsCorosyncAlive(void);
int HAIsPacemakerAlive(void);
/* The state code 0 to 7 of one node (HA_NODE_*). */
int HANodeCheck(int nodeType);
/* The status bits of the named node, 0 when unknown. */
int HANodeStatusGet(const char *hostName);

/* Log levels as priorities; the message begins "[HA-%s] %s:%d: ". */
void HALog(int priority, const char *format, ...) VLIBC_PRINTF(2, 3);
/* Length written, or -1 when formatting failed or the text was cut to fit size. */
int HASnprintf(char *buffer, int size, const char *format, ...) VLIBC_PRINTF(3, 4);

/* 1 with the host name (at most 63 characters) in a 64-byte buffer; 0 or -1 when none. */
int HAGetLocalHostname(char *buffer);
/* 1 with the system host name up to its first dot; 0 when it is empty; -1 on failure. */
int HANetLnxGetHostname(char *buffer);

/* Network-interface kinds. */
#define HA_IF_ETH 0
#define HA_IF_BOND 1
#define HA_IF_OVS_ETH 2
#define HA_IF_OVS_BOND 3
#define HA_IF_UNKNOWN 4

typedef struct {
    int kind;  /* HA_IF_* */
    int index; /* the number after the name's letters */
} HAIfName;

int HAGetIfType(const char *name);
/* 0 with kind and index filled, else -1. */
int HAParseIfName(const char *name, HAIfName *parsed);

/* Named locks under "/tmp/ha/" (types 0 to 15). */
#define HA_LOCK_CRM_OPERATION 10
#define HA_LOCK_TYPE_COUNT 16
/* 0 with the lock held in *handle; -1 with *handle NULL. retries: failed tries after the first
 * before giving up (a second apart); negative: until obtained. */
int HAResourceLock(FILE **handle, int type, int retries);
/* 0 when a held lock was released, -1 when there was none. */
int HAResourceUnlock(FILE **handle);

/* 1 when this process is a storage web-API worker whose priority is raised while it reads the
 * cluster's files. */
int HACheckIfChangePriority(void);
/* 1 when the record was filled (only one of the two oom fields), 0 on failure. */
int HAGetPriority(int *nice, int *ioprio, int *oomScoreAdj, int *oomAdj);
/* INT_MIN in an oom field: not written. Failures are left in the error code. */
void HASetPriority(int nice, int ioprio, int oomScoreAdj, int oomAdj);

/* 0 with the HA serial (custom: the custom one) in buffer; -1 on failure or when it does not fit
 * (buffer cleared, ERR_BAD_PARAMETERS). */
int HAGetSN(int custom, char *buffer, int size);
/* 1 when HA runs and the safe-mode marker exists, else 0. */
int HAIsSafeMode(void);

/* Binding progress in "/tmp/.ha.status". */
int HAGetBindingProgress(int *progress);
int HAGetUnbindingProgress(int *progress);
int HASetBindingProgress(int progress);
int HASetUnbindingProgress(int progress);
/* 1 while a passive server is being bound, else 0. */
int HAIsPassiveBinding(void);
/* 1 when the address is one of the cluster nodes' addresses, else 0. */
int HAIsClusterIp(const char *address);

/* One enabled cluster interface. */
typedef struct {
    char name[16];
    char ip[20];
    char netmask[20];
    int reserved; /* left zero */
} HAEnabledIf;
#define HA_ENABLED_IF_COUNT 12
/* Fills up to HA_ENABLED_IF_COUNT records (count must be that); the number filled, or -1. */
int HAGetEnabledIfs(HAEnabledIf *records, int count);
/* Takes the first line (with its line end) out of the file into buffer. 0, or -1. */
int HAFilePopFirstLine(char *buffer, int size, const char *path);
/* PATH and OCF_ROOT for the cluster tools. 0, or -1. */
int HASetCrmEnv(void);

VLIBC_END_DECLS

#ifdef __cplusplus
#include <string>
/* Formatted into 4096 bytes (longer output cut). */
std::string HAStringFormat(const char *format, ...) VLIBC_PRINTF(1, 2);
/* 0 with the value, 1 when unset (out empty), -1 on an empty name or a value of 4096 bytes or
 * more. */
int HAGetEnv(const char *name, std::string &out);
/* The local host name as HAGetLocalHostname finds it, empty when none. */
std::string HAGetLocalHostnameStr(void);
#endif

#endif
