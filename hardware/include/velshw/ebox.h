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
int ebox_is_eunit_supported(void);
int ebox_is_present(const char *dir);
int ebox_handle_get(const char *dir, EBOX_HANDLE *out, unsigned hostNo);
int ebox_unit_handle_get(const char *dir, EBOX_HANDLE *out, unsigned hostNo);
void ebox_handle_chain_free(EBOX_HANDLE *chip);
int VELSEBox3xxxSemGet(EBOX_HANDLE *h, int *semid);
int ebox_3xxx_wait(EBOX_HANDLE *h);
int ebox_3xxx_signal(EBOX_HANDLE *h);

/* Host information: enumeration, merging of chained units, disk names. */
int ebox_host_info_enum(EBOX_HOST_INFO **list);
void ebox_host_info_free(EBOX_HOST_INFO *list);
int ebox_host_info_fill(EBOX_HOST_INFO *rec);
EBOX_HOST_INFO *ebox_host_info_merge(EBOX_HOST_INFO *list);
int ebox_host_info_add(EBOX_HOST_INFO **head, EBOX_HOST_INFO *source, const VLIBSZLIST *sequence);
int ebox_host_info_chain_append(EBOX_HOST_INFO *main, EBOX_HANDLE *chip);
int ebox_host_info_disk_name_get(const char *disk, char *buf, int size, EBOX_HOST_INFO *list);
int ebox_disk_ebox_name_get(const char *disk, char *buf, int size);
int ebox_disk_ebox_name_get_raw(const char *disk, char *buf, int size);

/* Keys of the information file. */
int ebox_info_key_get(const char *key, const char *file, char *buf, int size);
int ebox_vendorid_get(EBOX_HANDLE *h, char *buf, int size);
int ebox_deviceid_get(EBOX_HANDLE *h, char *buf, int size);
int ebox_device_path_get(EBOX_HANDLE *h, char *buf, int size);
int ebox_has_device_list(EBOX_HANDLE *h);
int ebox_host_info_device_unique_get(EBOX_HANDLE *h, char *buf, int size);
int ebox_host_info_device_emid_get(EBOX_HANDLE *h, char *buf, int size);
int ebox_host_info_sata_host_get(EBOX_HANDLE *h, char *buf, int size);
int ebox_host_info_port_no_get(EBOX_HANDLE *h, char *buf, int size);
int ebox_host_info_deep_sleep_get(EBOX_HANDLE *h, char *buf, int size);
int ebox_host_info_error_process_get(EBOX_HANDLE *h, int *flag);

VLIBC_END_DECLS

#endif
