// The pure parts of hardware control and the power-on schedule, shared with the tests, and the
// reader of the kernel's hardware version under a root the caller gives (the public function
// passes "/", tests a directory of their own).
#pragma once

#include <velshw/system.h>

#include <ctime>
#include <string_view>

namespace velshw::system {

// What the board's micro-controller receives for a control command: the bytes, sent after a
// pause of pauseMs.
struct UartCommand {
    std::string_view bytes;
    int pauseMs = 0;
};
UartCommand UartCommandFor(int command);

// Types 1-8 and 101-104.
bool ControlTypeValid(int type);

// Seconds west of UTC that local time is at `now`: the zone's standard offset, less an hour
// while daylight-saving time is in effect.
long LocalOffsetWest(time_t now);

// The schedule with each entry moved from local time to UTC, given the offset west of UTC;
// entries past VELS_POWER_SCHEDULE_MAX are not read. -1 when an entry names no time of day
// (minute above 59 or hour above 23).
int ScheduleToUtc(const VELS_POWER_SCHEDULE &local, long offsetWest, VELS_POWER_SCHEDULE *utc);

int HwVersionGet(char *buffer, int length, const char *root);

} // namespace velshw::system
