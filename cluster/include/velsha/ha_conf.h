/* The HA configuration "/usr/vels/etc/packages/Pairmont/ha.conf": conf types, single keys through
 * the read-through cache "/tmp/.ha.conf", the whole configuration as one record, and the typed
 * accessors (host names, interfaces, MAC addresses). */
#ifndef VELSHA_HA_CONF_H
#define VELSHA_HA_CONF_H

#include <vlibc/cdefs.h>
#include <vlibc/hash.h>

#include <stdbool.h>

VLIBC_BEGIN_DECLS

/* Conf types 0 to 40 name one key each (30 to 40 indexed by interface 0 to 11); 41 to 48 resolve
 * by the host direction. */
#define HA_CONF_DRBD_IF 0
#define HA_CONF_HOST0 7
#define HA_CONF_HOST1 8
#define HA_CONF_IP0 9
#define HA_CONF_IP1 10
#define HA_CONF_COROSYNC_KEY 12
#define HA_CONF_HA_SN 13
#define HA_CONF_HA_SN_CUSTOM 14
#define HA_CONF_HA_HOSTNAME 17
#define HA_CONF_HA_IF_MAIN 18
#define HA_CONF_IS_HYBRID 21
#define HA_CONF_LAN_NUM 29
#define HA_CONF_HA_IF 30
#define HA_CONF_HA_IP 31
#define HA_CONF_HA_NETMASK 32
#define HA_CONF_HA_IF_ENABLED 33
#define HA_CONF_HA_BOND_IF 34
#define HA_CONF_HA_BOND_IP 35
#define HA_CONF_HA_BOND_NETMASK 36
#define HA_CONF_HA_BOND_IF_ENABLED 37
#define HA_CONF_HA_MAC 38
#define HA_CONF_MAC0 39
#define HA_CONF_MAC1 40
#define HA_CONF_LOCAL_DRBD_IP 41
#define HA_CONF_REMOTE_DRBD_IP 42
#define HA_CONF_LOCAL_HOST 43
#define HA_CONF_REMOTE_HOST 44
#define HA_CONF_LOCAL_IP 45
#define HA_CONF_REMOTE_IP 46
#define HA_CONF_LOCAL_MAC 47
#define HA_CONF_REMOTE_MAC 48
#define HA_CONF_INVALID 49

#define HA_CONF_REAL_TYPE_MAX 40
#define HA_CONF_TYPE_MAX 48
#define HA_CONF_INDEX_COUNT 12
#define HA_CONF_KEY_SIZE 32
#define HA_CONF_VALUE_SIZE 1024

/* The whole configuration, each value cut to its field less one. */
typedef struct {
    char drbd_if[16];
    char drbd_if_origin[16];
    char drbd_ip0[20];
    char drbd_ip1[20];
    char drbd_netmask[20];
    char drbd_bond_mode_origin[2];
    char drbd_mtu_origin[6];
    char host0[64];
    char host1[64];
    char ip0[20];
    char ip1[20];
    char ping_serv_ip[20];
    char corosync_key[10];
    char ha_sn[36];
    char ha_sn_custom[32];
    char ha_model[16];
    char ha_unique[64];
    char ha_hostname[64];
    char ha_if_main[16];
    char ha_gateway[20];
    char ha_if[12][16];
    char ha_ip[12][20];
    char ha_netmask[12][20];
    char ha_if_enabled[12][8];
    char ha_bond_if[12][16];
    char ha_bond_ip[12][20];
    char ha_bond_netmask[12][20];
    char ha_bond_if_enabled[12][8];
    char ha_mac[12][18];
    char mac0[12][18];
    char mac1[12][18];
    char begin_time[32];
    char is_hybrid[8];
    char model_group[16];
    char model0[64];
    char model1[64];
    char maxdisks0[4];
    char maxdisks1[4];
    char sn0[16];
    char sn1[16];
    char lan_num[8];
} HAConfRecord;

/* The key of a real type into a 32-byte buffer; false for another type or index. */
bool HAConfKeyName(int realType, int index, char *key);
/* true with the real type of any type 0 to 48. */
bool HAConfTypeMap(int type, int *realType);
/* 0 with the value in buffer (cut to size - 1), -1 on failure. */
int HAConfGet(int type, int index, char *buffer, int size);
/* 0 when written to the configuration (and the cache), -1 on failure. Values holding '"' or a
 * line break are refused. */
int HAConfSet(int type, int index, const char *value);
/* true when key is in file and its value fits the 1024-byte buffer. */
bool HAConfFileGetValue(const char *key, char *buffer, const char *file);
/* 0 when at least one key was read, else -1. */
int HAConfGetAll(HAConfRecord *record);
/* Writes every field but "corosync_key" back. 0, or -1. */
int HAConfSetAll(const HAConfRecord *record);
/* Puts one key (real type, index) into the caller's hash. 0, or -1. */
int HAConfHashSet(VLIBSZHASH **pHash, int realType, int index, const char *value);
/* Writes the hash's keys into the configuration and drops the cache. 0, or -1. */
int HAConfHashWrite(const VLIBSZHASH *hash);
/* Restores the configuration from the package's copy, or clears every value. 0, or -1. */
int HAConfReset(void);
/* Node type (HA_NODE_*) to conf type; HA_CONF_INVALID for any other. */
int HANodeTypeToConfType(int nodeType);

/* 0 when this node is "host0", 1 when not, -1 when unknown. */
int HAGetHostDirection(void);
int HAConfGetHeartbeatIf(char *buffer, int size);
int HAConfGetHAHostname(char *buffer, int size);
/* The local (local != 0) or remote node's host name; size at least 64. 0, or -1. */
int HAGetHostname(char *buffer, int size, int local);
/* Interface attributes. */
#define HA_IF_ATTR_NAME 0
#define HA_IF_ATTR_IP 1
#define HA_IF_ATTR_NETMASK 2
#define HA_IF_ATTR_ENABLED 3
int HAConfGetIfAttr(int attribute, const char *ifName, char *buffer, int size);
int HAConfGetMainIf(char *buffer, int size);
int HAConfGetIfAddr(const char *ifName, char *address, int addressSize, char *netmask,
                    int netmaskSize, int *enabled);
/* The original MAC address of interface index 0 to 11 as "xx:xx:xx:xx:xx:xx". 0, or -1. */
int HAGetIfOriginalMac(int index, char *buffer, int size);
int HAConfCleanRemote(void);
int HAConfSetHAHostname(const char *name);
int HAConfSetIf(const char *ifName, const char *address, const char *netmask, int enable);

VLIBC_END_DECLS

#endif
