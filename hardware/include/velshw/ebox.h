/* Expansion units: disk enclosures chained behind the port-multiplier chip of one SATA host
 * port. Each SCSI host with such a chip has the files "vels_pm_info" (key=value lines) and
 * "vels_pm_gpio" (GPIO commands) in its directory under "/sys/class/scsi_host/".
 *
 * A chip handle carries its chip family's operations; a unit handle carries the unit
 * operations, which forward to the unit's chain of chip handles. A null operation is one the
 * chip or model does not have. */
#ifndef VELSHW_EBOX_H
#define VELSHW_EBOX_H

#include <stdint.h>
#include <vlibc/cdefs.h>
#include <vlibc/list.h>

VLIBC_BEGIN_DECLS

typedef struct _tag_EBOX_HANDLE EBOX_HANDLE;

/* One chip handle or unit handle (allocated zeroed; Semid -1 until obtained). */
struct _tag_EBOX_HANDLE {
    char szGpioPath[4096];  /* host directory + "vels_pm_gpio" */
    char szInfoPath[4096];  /* host directory + "vels_pm_info" */
    uint32_t uHostNo;       /* SCSI host number */
    int Semid;              /* the host's semaphore set, -1 until obtained */
    EBOX_HANDLE *pNextChip; /* unit: its first chip (owned); chip: the next chip of the chain */

    /* The operation table, in slot order. */
    unsigned (*GpioAddrGet)(EBOX_HANDLE *h, unsigned pin);
    unsigned (*GpioValueMap)(EBOX_HANDLE *h, unsigned value);
    int (*ReadGpio)(EBOX_HANDLE *h, unsigned pin, unsigned *value);
    int (*WriteGpio)(EBOX_HANDLE *h, unsigned word);
    int (*IsPowerOn)(EBOX_HANDLE *h, unsigned *inputs);
    int (*WhichFanErr)(EBOX_HANDLE *h, unsigned *inputs);
    int (*FanSpeedGet)(EBOX_HANDLE *h);
    const char *(*UniqueGet)(EBOX_HANDLE *h);
    int (*PowerControl)(EBOX_HANDLE *h, int on);
    int (*LedRaidReadyControl)(EBOX_HANDLE *h, int mode);
    int (*LedDiskStatusControl)(EBOX_HANDLE *h, int status, unsigned index);
    int (*LedDiskStatusAllControl)(EBOX_HANDLE *h, int status);
    int (*FanControl)(EBOX_HANDLE *h, int speed);
    int (*VendorIdGet)(EBOX_HANDLE *h, char *buf, int size);
    int (*DeviceIdGet)(EBOX_HANDLE *h, char *buf, int size);
    int (*RedundantPowerStatGet)(EBOX_HANDLE *h, int *status);
    int (*DevicePathGet)(EBOX_HANDLE *h, char *buf, int size);
    int (*ErrorProcessGet)(EBOX_HANDLE *h, int *flag);
    int (*HasDeviceList)(EBOX_HANDLE *h);
    int (*MaxDiskGet)(EBOX_HANDLE *h);
    int (*FanNumGet)(EBOX_HANDLE *h);
    int (*Wait)(EBOX_HANDLE *h);
    int (*Signal)(EBOX_HANDLE *h);
    int (*PsuBuzzerMute)(EBOX_HANDLE *h);
    int (*PowerBtnDisableSet)(EBOX_HANDLE *h, int disable);
    int (*IsPowerBtnDisabled)(EBOX_HANDLE *h);
    int (*IsSupportPowerBtnDisable)(EBOX_HANDLE *h);
    int (*SwitchModeGet)(EBOX_HANDLE *h);
    int (*DeepSleepLedCtl)(EBOX_HANDLE *h, int on);
    int (*LedDiskLight)(EBOX_HANDLE *h, int on);
};

/* One SCSI host with an expansion unit (allocated zeroed; linked list). */
typedef struct _tag_EBOX_HOST_INFO {
    char szVendorId[32];
    char szDeviceId[32];
    char szPath[4096]; /* "/sys/class/scsi_host/hostN/" */
    uint32_t uHostNo;
    int iSeq;               /* 1-based place in the unit sequence, 0 when it matches none */
    int blDeepSleep;        /* "deepsleep_support" is "yes" */
    VLIBSZLIST *pslDevices; /* the unit's disks ("/dev/sdX"), all chips of a merged unit */
    EBOX_HANDLE handle;     /* chip handle when enumerated, unit handle when merged */
    struct _tag_EBOX_HOST_INFO *pNext;
} EBOX_HOST_INFO;

/* Support, presence, handles and the host semaphore. */
/* 1 when the appliance supports expansion units (asked of the BIOS driver; a yes is kept for
 * the process), else 0. */
int ebox_is_eunit_supported(void);
/* 1 when units are supported and dir's information file lists a device, else 0. */
int ebox_is_present(const char *dir);
/* Fills *out as the chip handle of the host directory dir (its family's operations, by model
 * and place in the chain; a chained model without operations gets an empty table). 1, or 0
 * (a null argument, no unit present, a missing key, an unknown family). A semaphore that cannot
 * be had is logged and still gives 1. */
int ebox_handle_get(const char *dir, EBOX_HANDLE *out, unsigned hostNo);
/* Fills *out as the unit handle of dir (the unit functions) with a first, empty chip handle.
 * 1, or 0 (a null argument, an unknown family, no memory for the chip). */
int ebox_unit_handle_get(const char *dir, EBOX_HANDLE *out, unsigned hostNo);
/* Frees chip and every chip after it in the chain; null is allowed. */
void ebox_handle_chain_free(EBOX_HANDLE *chip);
/* The host's semaphore set into *semid (created with value 1, or opened when it exists).
 * 1, or 0 (a null argument, a failed create, open or set-up). */
int VELSEBox3xxxSemGet(EBOX_HANDLE *h, int *semid);
/* Take and release the host's semaphore (obtained first when the handle has none). 1, or 0
 * (a null handle, no semaphore, a failed semop; logged). */
int ebox_3xxx_wait(EBOX_HANDLE *h);
int ebox_3xxx_signal(EBOX_HANDLE *h);

/* Host information: enumeration, merging of chained units, disk names. */
/* Enumerates the hosts with a unit into *list and merges chained units into theirs: the number
 * of units (0 when none, or when the merge failed: *list then holds the enumerated records),
 * -1 for a null list or an unreadable host directory. The caller frees *list. */
int ebox_host_info_enum(EBOX_HOST_INFO **list);
/* Frees every record of list, its device list and its chain of chip handles; null is
 * allowed. */
void ebox_host_info_free(EBOX_HOST_INFO *list);
/* Fills ids, device list and deep-sleep flag of rec from its handle. 1, or 0 (a null record,
 * a handle without the readers, a read or allocation that failed). */
int ebox_host_info_fill(EBOX_HOST_INFO *rec);
/* A new list of units, chained units merged into the unit they hang from and ordered by the
 * unit sequence file; null when nothing was merged or the sequence cannot be read. The input
 * list stays the caller's. */
EBOX_HOST_INFO *ebox_host_info_merge(EBOX_HOST_INFO *list);
/* Adds a copy of source to *head: a directly attached unit at the end with its place in the
 * sequence, a chained one in EMID order. 1, or 0 (a null argument, no memory, an unreadable key
 * or EMID; the new record is freed). */
int ebox_host_info_add(EBOX_HOST_INFO **head, EBOX_HOST_INFO *source, const VLIBSZLIST *sequence);
/* Appends chip (and its devices) to main's chain; the chip is main's from then on. 1, or 0 (a
 * null argument, an unreadable device list). */
int ebox_host_info_chain_append(EBOX_HOST_INFO *main, EBOX_HANDLE *chip);
/* The unit name of disk ("TM3733-2") into buf (size bytes) and the disk's index in its unit's
 * device list, or -1 (a null argument, a disk in no list; buf is then unchanged). */
int ebox_host_info_disk_name_get(const char *disk, char *buf, int size, EBOX_HOST_INFO *list);
/* The same over a fresh enumeration: the index, or -1 (also when units are not supported, for
 * the first; the raw form does not ask). */
int ebox_disk_ebox_name_get(const char *disk, char *buf, int size);
int ebox_disk_ebox_name_get_raw(const char *disk, char *buf, int size);

/* Keys of the information file. Each reader gives 1 with the value in buf, or 0 (a null
 * argument, a buffer below the key's size, a missing key). Sizes: "vels_device_list" at least
 * 512 bytes, "vendorid" any, the others at least 32. */
/* key of file into buf (size bytes): 1, or 0. */
int ebox_info_key_get(const char *key, const char *file, char *buf, int size);
int ebox_vendorid_get(EBOX_HANDLE *h, char *buf, int size);
int ebox_deviceid_get(EBOX_HANDLE *h, char *buf, int size);
int ebox_device_path_get(EBOX_HANDLE *h, char *buf, int size);
/* 1 when "vels_device_list" is not empty, else 0. */
int ebox_has_device_list(EBOX_HANDLE *h);
/* "Unique" and "EMID"; a failed read is logged with the host number. */
int ebox_host_info_device_unique_get(EBOX_HANDLE *h, char *buf, int size);
int ebox_host_info_device_emid_get(EBOX_HANDLE *h, char *buf, int size);
int ebox_host_info_sata_host_get(EBOX_HANDLE *h, char *buf, int size);
int ebox_host_info_port_no_get(EBOX_HANDLE *h, char *buf, int size);
int ebox_host_info_deep_sleep_get(EBOX_HANDLE *h, char *buf, int size);
/* 1 with *flag 1 while the unit is in its error-handling state ("error_handle" "yes") or 0
 * ("no"); 0 for a null argument, a missing key or another value (logged). */
int ebox_host_info_error_process_get(EBOX_HANDLE *h, int *flag);

VLIBC_END_DECLS

#endif
