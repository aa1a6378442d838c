/* Drive commands: identify data, SMART values and thresholds, power mode and SCSI pages, carried
 * by four interchangeable command interfaces (ATA, SAT, SAS, Marvell). */
#ifndef VELSHW_SMART_H
#define VELSHW_SMART_H

#include <stddef.h>
#include <stdint.h>
#include <velshw/disk_info.h>
#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

typedef enum {
    SMART_CMD_ENABLE = 0,
    SMART_CMD_READ_VALUES = 1,
    SMART_CMD_READ_THRESHOLDS = 2,
    SMART_CMD_READ_LOG_SELFTEST = 3, /* log 6 */
    SMART_CMD_CHECK_POWER_MODE = 4,  /* one byte out */
    SMART_CMD_IDLE = 5,              /* standby timer from the buffer's first byte */
    SMART_CMD_STANDBY_IMMEDIATE = 6,
    SMART_CMD_IDENTIFY = 7,
    SMART_CMD_PIDENTIFY = 8,             /* IDENTIFY PACKET DEVICE */
    SMART_CMD_PROBE = 9,                 /* does the pass-through work */
    SCSI_CMD_INQUIRY = 10,               /* 36 bytes */
    SCSI_CMD_INQUIRY_SERIAL = 11,        /* unit serial number page 0x80, 252 bytes */
    SCSI_CMD_LOG_SENSE_ERR_READ = 12,    /* page 0x03 */
    SCSI_CMD_LOG_SENSE_ERR_WRITE = 13,   /* page 0x02 */
    SCSI_CMD_LOG_SENSE_ERR_VERIFY = 14,  /* page 0x05 */
    SCSI_CMD_LOG_SENSE_TEMPERATURE = 15, /* page 0x0D */
    SCSI_CMD_LOG_SENSE_BACKGROUND = 16,  /* page 0x15 */
    SCSI_CMD_LOG_SENSE_SELFTEST = 17,    /* page 0x10 */
    SCSI_CMD_MODE_SELECT = 18,           /* 24 bytes from the buffer */
    SCSI_CMD_MODE_SENSE_POWER = 19,      /* page 0x1C */
    SCSI_CMD_MODE_SENSE_POWER_CHANGEABLE = 20,
    SCSI_CMD_MODE_SENSE_CONTROL = 21, /* page 0x0A */
    SCSI_CMD_REQUEST_SENSE = 22,      /* 18 bytes */
    SCSI_CMD_START_STOP_UNIT = 23,    /* start bit from the buffer */
    SCSI_CMD_SYNCHRONIZE_CACHE = 24,
    SCSI_CMD_TEST_UNIT_READY = 25,    /* SCSI status byte out */
    SMART_CMD_READ_LOG_DIRECTORY = 26 /* log 0 */
} SMART_COMMAND;

/* Every command buffer holds at least this many bytes. */
#define SMART_SECTOR_SIZE 512
#define SMART_ATTRIBUTE_COUNT 30

/* One attribute slot of the SMART data sector, as the drive sends it (little-endian). */
typedef struct {
    uint8_t id;
    uint16_t flags;
    uint8_t current;
    uint8_t worst;
    uint8_t raw[6];
    uint8_t reserved;
} __attribute__((packed)) ATA_SMART_ATTRIBUTE;

typedef struct {
    uint16_t revnumber;
    ATA_SMART_ATTRIBUTE vendorAttributes[SMART_ATTRIBUTE_COUNT];
    uint8_t rest[149];
    uint8_t checksum;
} __attribute__((packed)) ATA_SMART_VALUES;

typedef struct {
    uint8_t id;
    uint8_t threshold;
    uint8_t reserved[10];
} __attribute__((packed)) ATA_SMART_THRESHOLD_ENTRY;

typedef struct {
    uint16_t revnumber;
    ATA_SMART_THRESHOLD_ENTRY thresEntries[SMART_ATTRIBUTE_COUNT];
    uint8_t rest[149];
    uint8_t checksum;
} __attribute__((packed)) ATA_SMART_THRESHOLDS;

VELSHW_STATIC_ASSERT(sizeof(ATA_SMART_ATTRIBUTE) == 12, "SMART attribute slot");
VELSHW_STATIC_ASSERT(offsetof(ATA_SMART_ATTRIBUTE, raw) == 5, "SMART raw value");
VELSHW_STATIC_ASSERT(sizeof(ATA_SMART_VALUES) == SMART_SECTOR_SIZE, "SMART data sector");
VELSHW_STATIC_ASSERT(offsetof(ATA_SMART_VALUES, vendorAttributes) == 2, "SMART slots");
VELSHW_STATIC_ASSERT(sizeof(ATA_SMART_THRESHOLD_ENTRY) == 12, "SMART threshold slot");
VELSHW_STATIC_ASSERT(sizeof(ATA_SMART_THRESHOLDS) == SMART_SECTOR_SIZE, "SMART threshold sector");

/* A command interface: (descriptor of the opened device, command, buffer of at least 512
 * bytes). 0, or -1. */
typedef int (*SMART_COMMAND_INTERFACE)(int fd, SMART_COMMAND command, char *data);

/* The interface that suits the disk (by its protocol, container and host driver); never null:
 * the ATA interface when nothing else fits or the container cannot be read (logged). */
SMART_COMMAND_INTERFACE VELSSmartCommandInterfaceGet(const char *szDevPath);
/* The four interfaces: 0 when the drive carried out command (its answer in data), -1 when the
 * interface does not offer it, the call failed or the drive refused it. */
int ata_command_interface(int fd, SMART_COMMAND command, char *data);
int sat_command_interface(int fd, SMART_COMMAND command, char *data);
int sas_command_interface(int fd, SMART_COMMAND command, char *data);
int marvell_command_interface(int fd, SMART_COMMAND command, char *data);

/* Firmware (at least 8 bytes) and serial (at least 20 bytes) of the disk, from the SCSI pages of
 * a SAS disk or the identify data of any other. 0, or -1 (bad arguments, a device that cannot
 * be opened, a failed command; logged). Without blRaw the maker's masked serials are shown as
 * the maker shows them. VELSDiskFirmSerialRead is the raw form; VELSDiskSerialRead the shown
 * serial alone. Both 0, or -1. */
int DoSmartFirmAndSerialRead(const char *szDevPath, char *szFirm, int cbFirm, char *szSerial,
                             int cbSerial, int blRaw);
int VELSDiskFirmSerialRead(const char *szDevPath, char *szFirm, int cbFirm, char *szSerial,
                           int cbSerial);
int VELSDiskSerialRead(const char *szDevPath, char *szSerial, int cbSerial);
/* The SMART values and, when pThresholds is given, the thresholds. 0, or -1 (bad arguments, a
 * device that cannot be opened, a failed command; logged). */
int SmartDataRead(const char *szDevPath, ATA_SMART_VALUES *pValues,
                  ATA_SMART_THRESHOLDS *pThresholds);
/* The raw value of attribute 194 or 190, or -1 when no slot has that id. */
int SmartTemperatureAttr194Get(const ATA_SMART_VALUES *pValues);
int SmartTemperatureAttr190Get(const ATA_SMART_VALUES *pValues);
/* The slot's raw value (temperatures: the first byte), also written as text into szText (at
 * least 32 bytes); -1 on null arguments. */
long long smartctl_attrib_raw_value_parse(char *szText, const ATA_SMART_ATTRIBUTE *pAttr);
/* Always 0: the host is little-endian and nothing is swapped. */
int VELSHostIsBigEndian(void);

VLIBC_END_DECLS

#endif
