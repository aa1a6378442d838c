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

int VELSBiosOpen(void);
int VELSHwVersionGet(char *buffer, int length);
int VELSHwExternalControl(int command, long long length, const char *data, int type);
int VELSAutoPowerOnSet(const VELS_POWER_SCHEDULE *schedule);
/* 0, or the negative result of running the dump tool. */
int VELSSysStatusDump(void);

VLIBC_END_DECLS

#endif
