/* BIOS driver, hardware version, hardware control, scheduled power-on, status dump. */
#ifndef VELSHW_SYSTEM_H
#define VELSHW_SYSTEM_H

#include <stdint.h>
#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

#define VELS_POWER_SCHEDULE_MAX 100

typedef struct {
    uint8_t minute;
    uint8_t hour;
    uint8_t weekdays; /* bit c for weekday c, 0..6 */
} VELS_POWER_ON_ENTRY;

/* The power-on schedule handed to the BIOS driver (308 bytes). */
typedef struct {
    int32_t count;
    int32_t enabled;
    VELS_POWER_ON_ENTRY entries[VELS_POWER_SCHEDULE_MAX];
} VELS_POWER_SCHEDULE;

/* The driver reads the record by its layout. */
#ifdef __cplusplus
static_assert(sizeof(VELS_POWER_SCHEDULE) == 308, "VELS_POWER_SCHEDULE layout");
#else
_Static_assert(sizeof(VELS_POWER_SCHEDULE) == 308, "VELS_POWER_SCHEDULE layout");
#endif

/* Requests of the BIOS driver device. */
#define VELS_BIOS_IOCTL_HW_CONTROL 0xC0904B01u /* VELS_HW_CONTROL */
#define VELS_BIOS_IOCTL_TIME_GET 0xC0074B05u   /* VELS_BIOS_TIME */
#define VELS_BIOS_IOCTL_POWER_ON 0xC1344B13u   /* VELS_POWER_SCHEDULE */

#define VELS_HW_CONTROL_DATA_SIZE 128

/* One hardware control command handed to the BIOS driver (144 bytes). */
typedef struct {
    int64_t command;
    int64_t length;
    char data[VELS_HW_CONTROL_DATA_SIZE];
} VELS_HW_CONTROL;

/* The BIOS clock as the driver reports it (7 bytes); the rest is not read. */
typedef struct {
    uint8_t second;
    uint8_t minute;
    uint8_t hour;
    uint8_t rest[4];
} VELS_BIOS_TIME;

#ifdef __cplusplus
static_assert(sizeof(VELS_HW_CONTROL) == 144, "VELS_HW_CONTROL layout");
static_assert(sizeof(VELS_BIOS_TIME) == 7, "VELS_BIOS_TIME layout");
#else
_Static_assert(sizeof(VELS_HW_CONTROL) == 144, "VELS_HW_CONTROL layout");
_Static_assert(sizeof(VELS_BIOS_TIME) == 7, "VELS_BIOS_TIME layout");
#endif

/* Control commands of the power-on schedule (sent with type 3). */
#define VELS_HW_CMD_SCHEDULE_ON 0x5700
#define VELS_HW_CMD_SCHEDULE_OFF 0x5701

/* The BIOS driver opened read-write: the descriptor, or -1. */
int VELSBiosOpen(void);
int VELSHwVersionGet(char *buffer, int length);
/* One control command of type 1-8 or 101-104, to the board's micro-controller on the second
 * serial port (supportuart2) or else to the BIOS driver: 0, or -1 (also for a negative
 * length). */
int VELSHwExternalControl(int command, long long length, const char *data, int type);
/* Hands the weekly power-on schedule, its times given in local time, to the BIOS driver in UTC
 * (at most VELS_POWER_SCHEDULE_MAX entries are read), then tells the board whether it is on:
 * 0 or -1. */
int VELSAutoPowerOnSet(const VELS_POWER_SCHEDULE *schedule);
/* 0, or the negative result of running the dump tool. */
int VELSSysStatusDump(void);

VLIBC_END_DECLS

#endif
