// The power-on time of the reboot stand-in.
#include "reboot/updt_reboot_internal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(NextPowerOn, RoundsAndWraps) {
    struct Case {
        const char *what;
        int second, minute, hour, increment;
        int nextMinute, nextHour;
    };
    const std::vector<Case> cases = {
        {"initrd before midnight", 30, 58, 23, 2, 1, 0},
        {"BIOS, early in the minute", 10, 59, 10, 1, 0, 11},
        {"BIOS, half a minute on", 30, 59, 10, 1, 1, 11},
        {"29 seconds do not round", 29, 0, 5, 1, 1, 5},
        {"plain", 0, 15, 8, 2, 17, 8},
        {"last second of the day", 59, 59, 23, 1, 1, 0},
        {"midnight", 0, 0, 0, 2, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int minute = -1, hour = -1;
        updt::reboot::NextPowerOn(c.second, c.minute, c.hour, c.increment, &minute, &hour);
        EXPECT_EQ(minute, c.nextMinute);
        EXPECT_EQ(hour, c.nextHour);
    }
}

TEST(ClockTimeValid, OnlyTimesOfDay) {
    struct Case {
        int second, minute, hour;
        bool valid;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, true},    {59, 59, 23, true}, {10, 61, 25, false}, {0, 0, 24, false},
        {0, 60, 23, false}, {0, 75, 12, false}, {60, 0, 12, false},  {-1, 0, 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(updt::reboot::ClockTimeValid(c.second, c.minute, c.hour), c.valid)
            << c.hour << ":" << c.minute << ":" << c.second;
}

} // namespace
