// The power-on time of the reboot stand-in, shared with its tests.
#pragma once

namespace updt::reboot {

// Whether hour:minute:second is a time of day.
bool ClockTimeValid(int second, int minute, int hour);

// The time of day `increment` minutes after hour:minute:second, rounded up to the next minute
// from half a minute on.
void NextPowerOn(int second, int minute, int hour, int increment, int *nextMinute, int *nextHour);

// The exit status of a shell line of fixed text; -1 when it could not run or was killed.
int Shell(const char *command);

} // namespace updt::reboot
