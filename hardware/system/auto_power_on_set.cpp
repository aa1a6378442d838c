// VELSAutoPowerOnSet: the weekly power-on schedule, moved from local time to the board's UTC.
#include <velshw/system.h>
#include <vlibc/error.h>
#include <vlibc/owners.hpp>

#include <algorithm>
#include <sys/ioctl.h>

#include "velshw_system_internal.h"

namespace velshw::system {

namespace {

constexpr unsigned kWeekMask = 0x7F;

// Bits rotate within the seven days: Sunday's bit 0 and Saturday's bit 6 are neighbours.
uint8_t DayBefore(unsigned mask) {
    mask &= kWeekMask;
    return static_cast<uint8_t>((mask >> 1) | ((mask & 1u) << 6));
}

uint8_t DayAfter(unsigned mask) {
    mask &= kWeekMask;
    return static_cast<uint8_t>(((mask << 1) & kWeekMask) | (mask >> 6));
}

} // namespace

long LocalOffsetWest(time_t now) {
    tzset();
    long west = timezone;
    struct tm local {};
    if (localtime_r(&now, &local) == nullptr)
        return west;
    struct tm standard = local;
    standard.tm_isdst = 0;
    if (mktime(&standard) != now)
        west -= 3600;
    return west;
}

int ScheduleToUtc(const VELS_POWER_SCHEDULE &local, long offsetWest, VELS_POWER_SCHEDULE *utc) {
    *utc = local;
    const long hours = offsetWest / 3600;
    const long minutes = (offsetWest % 3600) / 60;
    const int count = std::clamp(local.count, 0, VELS_POWER_SCHEDULE_MAX);
    for (int i = 0; i < count; ++i) {
        const VELS_POWER_ON_ENTRY &in = local.entries[i];
        if (in.minute > 59 || in.hour > 23)
            return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
        VELS_POWER_ON_ENTRY &out = utc->entries[i];
        long minute = in.minute + minutes;
        long carry = minute < 0 ? -1 : (minute >= 60 ? 1 : 0);
        out.minute = static_cast<uint8_t>((minute + 60) % 60);
        long hour = in.hour + carry + hours + 24;
        out.hour = static_cast<uint8_t>(hour % 24);
        switch (hour / 24) {
        case 0:
            out.weekdays = DayBefore(in.weekdays);
            break;
        case 1:
            out.weekdays = static_cast<uint8_t>(in.weekdays & kWeekMask);
            break;
        default:
            out.weekdays = DayAfter(in.weekdays);
            break;
        }
    }
    return 0;
}

} // namespace velshw::system

extern "C" int VELSAutoPowerOnSet(const VELS_POWER_SCHEDULE *schedule) {
    namespace sys = velshw::system;
    if (schedule == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    VELS_POWER_SCHEDULE handed = *schedule;
    if (schedule->enabled &&
        sys::ScheduleToUtc(*schedule, sys::LocalOffsetWest(time(nullptr)), &handed) != 0)
        return -1;
    vlibc::UniqueFd fd(VELSBiosOpen());
    if (!fd)
        return -1;
    if (ioctl(fd.get(), VELS_BIOS_IOCTL_POWER_ON, &handed) != 0)
        return VLIBC_ERR_FAIL(ERR_WRITE_FAILED);
    // The board's own switch follows the schedule; its answer does not change the result.
    VELSHwExternalControl(schedule->enabled ? VELS_HW_CMD_SCHEDULE_ON : VELS_HW_CMD_SCHEDULE_OFF, 0,
                          nullptr, 3);
    return 0;
}
