// The power-on schedule moved from local time to UTC, across time zones and daylight-saving
// edges (POSIX TZ rules, so no time-zone database is needed), and the serial-line commands.
#include "system/velshw_system_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace sys = velshw::system;

namespace {

// Takes the month as 1 to 12 and the full year; struct tm wants 0 to 11 and years since 1900, so
// 2026 becomes 126. timegm ignores TZ, which mktime would not, so the case tables do not depend on
// the machine's zone.
time_t Utc(int year, int mon, int day, int hour, int min, int sec) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    return timegm(&t);
}

// Sets TZ for the life of the object and then puts back the former state. The environment belongs
// to the whole process, so this does not suit tests that run threads.
class ScopedTz {
  public:
    explicit ScopedTz(const char *tz) {
        const char *old = getenv("TZ");
        had_ = old != nullptr;
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (had_)
            old_ = old;
        setenv("TZ", tz, 1);
        // Makes the C library take up the new value now; localtime_r is not required to look at TZ
        // again.
        tzset();
    }
    // A variable that was unset is removed again, not set to an empty string: an empty TZ means
    // UTC, an unset one the system's default zone.
    ~ScopedTz() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    bool had_ = false;
    std::string old_;
};

// Five hours west of UTC, with summer time from the second Sunday in March to the first Sunday in
// November, changing at 02:00 local time by default.
constexpr const char *kNewYork = "EST5EDT,M3.2.0,M11.1.0";
// In POSIX rules a negative offset lies east. Summer time runs across the new year, from October
// to the first Sunday in April, where "/3" ends it at 03:00.
constexpr const char *kSydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";

TEST(LocalOffsetWest, ZonesAndDaylightSavingEdges) {
    struct Case {
        const char *what;
        const char *tz;
        time_t now;
        // Seconds to add to local time to get UTC: positive west of Greenwich, negative east.
        long west;
    };
    // On 8 March 2026, 06:59:59 UTC is 01:59:59 in New York; one second later the clock shows
    // 03:00 and the offset drops from 18000 to 14400. On 1 November local 01:00 to 02:00 happens
    // twice, and the UTC instant tells the two apart. For 3:30 west in summer, 12600 - 3600 =
    // 9000.
    const std::vector<Case> cases = {
        {"UTC", "UTC0", Utc(2026, 6, 1, 12, 0, 0), 0},
        {"8 h east", "CST-8", Utc(2026, 1, 1, 0, 0, 0), -28800},
        {"5:30 east", "IST-5:30", Utc(2026, 7, 1, 0, 0, 0), -19800},
        {"5:30 west", "XST5:30", Utc(2026, 7, 1, 0, 0, 0), 19800},
        {"New York winter", kNewYork, Utc(2026, 1, 15, 12, 0, 0), 18000},
        {"New York summer", kNewYork, Utc(2026, 7, 15, 12, 0, 0), 14400},
        {"spring: last standard second", kNewYork, Utc(2026, 3, 8, 6, 59, 59), 18000},
        {"spring: first summer second", kNewYork, Utc(2026, 3, 8, 7, 0, 0), 14400},
        {"autumn: last summer second", kNewYork, Utc(2026, 11, 1, 5, 59, 59), 14400},
        {"autumn: repeated hour, standard", kNewYork, Utc(2026, 11, 1, 6, 0, 0), 18000},
        {"autumn: repeated hour, summer", kNewYork, Utc(2026, 11, 1, 5, 30, 0), 14400},
        {"Sydney January (summer)", kSydney, Utc(2026, 1, 15, 0, 0, 0), -39600},
        {"Sydney July (winter)", kSydney, Utc(2026, 7, 15, 0, 0, 0), -36000},
        {"Sydney: summer ends", kSydney, Utc(2026, 4, 4, 16, 0, 0), -36000},
        {"Sydney: summer begins", kSydney, Utc(2026, 10, 3, 16, 0, 0), -39600},
        {"3:30 west with summer time", "NST3:30NDT,M3.2.0,M11.1.0", Utc(2026, 7, 1, 0, 0, 0), 9000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one pass, so a zone does not leak into the next case.
        ScopedTz tz(c.tz);
        EXPECT_EQ(sys::LocalOffsetWest(c.now), c.west);
    }
}

// The casts are needed because braces refuse to narrow an int. Values such as 60 or 24 fit in a
// byte and reach the range check unchanged.
VELS_POWER_SCHEDULE One(int minute, int hour, int weekdays) {
    VELS_POWER_SCHEDULE s{};
    s.count = 1;
    s.enabled = 1;
    s.entries[0] = {static_cast<uint8_t>(minute), static_cast<uint8_t>(hour),
                    static_cast<uint8_t>(weekdays)};
    return s;
}

TEST(ScheduleToUtc, EntriesMoveAcrossHoursAndDays) {
    // Bit 0 of weekdays is Sunday and bit 6 Saturday. Tuesday (0x04) 05:10 at -19800 is 310 - 330
    // = -20 minutes, so 23:40 on Monday (0x02). 22:00 at 14400 is 26:00, so 02:00 a day later, and
    // 0x22 moves to 0x44. The shift wraps within seven bits: 0x40 forward gives 0x01.
    struct Case {
        const char *what;
        long west;
        int minute, hour, weekdays;
        int utcMinute, utcHour, utcWeekdays;
    };
    const std::vector<Case> cases = {
        {"8 h east, back a day", -28800, 10, 0, 0x02, 10, 16, 0x01},
        {"5:30 west, forward a day", 19800, 50, 23, 0x40, 20, 5, 0x01},
        {"UTC unchanged", 0, 30, 12, 0x15, 30, 12, 0x15},
        {"same day", 3600, 0, 10, 0x08, 0, 11, 0x08},
        {"Sunday back to Saturday", -3600, 30, 0, 0x01, 30, 23, 0x40},
        {"every day stays every day", -28800, 0, 1, 0x7F, 0, 17, 0x7F},
        {"minute borrows an hour", -19800, 10, 6, 0x04, 40, 0, 0x04},
        {"minute borrow crosses midnight", -19800, 10, 5, 0x04, 40, 23, 0x02},
        {"minute carry crosses midnight", 9000, 45, 21, 0x40, 15, 0, 0x01},
        {"New York summer", 14400, 0, 22, 0x22, 0, 2, 0x44},
        {"bit 7 is no day", 0, 0, 0, 0xFF, 0, 0, 0x7F},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VELS_POWER_SCHEDULE utc{};
        ASSERT_EQ(sys::ScheduleToUtc(One(c.minute, c.hour, c.weekdays), c.west, &utc), 0);
        EXPECT_EQ(utc.entries[0].minute, c.utcMinute);
        EXPECT_EQ(utc.entries[0].hour, c.utcHour);
        EXPECT_EQ(utc.entries[0].weekdays, c.utcWeekdays);
        EXPECT_EQ(utc.count, 1);
        EXPECT_EQ(utc.enabled, 1);
    }
}

// A count the record cannot hold converts the 100 entries it has and reads nothing beyond.
TEST(ScheduleToUtc, CountIsClampedToTheRecord) {
    VELS_POWER_SCHEDULE local{};
    local.enabled = 1;
    // Midnight moved back an hour gives 23, so a converted entry differs from an untouched one,
    // which stays 0.
    for (auto &e : local.entries)
        e = {0, 0, 0x02};
    for (int count : {-5, 0, 1, 100, 101, 1 << 30}) {
        SCOPED_TRACE(count);
        local.count = count;
        VELS_POWER_SCHEDULE utc{};
        ASSERT_EQ(sys::ScheduleToUtc(local, -3600, &utc), 0);
        int converted = count < 0 ? 0 : (count > 100 ? 100 : count);
        for (int i = 0; i < VELS_POWER_SCHEDULE_MAX; ++i)
            EXPECT_EQ(utc.entries[i].hour, i < converted ? 23 : 0) << i;
        // The count is passed on as it came, even -5 or 1 << 30; whoever walks the result has to
        // clamp it again.
        EXPECT_EQ(utc.count, count);
    }
}

TEST(ScheduleToUtc, EntryWithoutATimeOfDayIsRefused) {
    VELS_POWER_SCHEDULE utc{};
    // 60 and 24 are the first values out of range; 59 and 23 below are the last ones accepted.
    EXPECT_EQ(sys::ScheduleToUtc(One(60, 0, 1), 0, &utc), -1);
    EXPECT_EQ(sys::ScheduleToUtc(One(0, 24, 1), 0, &utc), -1);
    EXPECT_EQ(sys::ScheduleToUtc(One(59, 23, 1), 0, &utc), 0);
}

TEST(UartCommandFor, TableAndHighByteFallback) {
    // A command in the table gives its own bytes. Otherwise the high byte can decide: 0x10FF gives
    // "8" and 0x1100 gives ";". 0x5208 shares its high byte with table entries but gets no
    // fallback and yields a single zero byte.
    struct Case {
        int command;
        // Compared with its length, so the zero-byte rows need std::string(1, '\0'); a plain ""
        // would be empty and not match.
        std::string bytes;
        int pauseMs;
    };
    const std::vector<Case> cases = {
        {0x4002, "4", 0},
        {0x4003, "5", 0},
        {0x5100, "B", 0},
        {0x5101, "@", 0},
        {0x5102, "A", 0},
        {0x5200, "8", 0},
        {0x5201, ":", 0},
        {0x5202, ";", 0},
        {0x5203, "7", 0},
        {0x5204, "9", 0},
        {0x5205, "LA1", 0},
        {0x5206, "LA2", 0},
        {0x5207, "LA3", 0},
        {0x5301, "3", 1200},
        {0x5302, "2", 600},
        {0x5400, "1", 0},
        {0x5500, "q", 0},
        {0x5600, "p", 0},
        {0x5700, "s", 0},
        {0x5701, "r", 0},
        {0x5800, "u", 0},
        {0x5801, "t", 0},
        {0x0800, "8", 0},
        {0x10FF, "8", 0},
        {0x0901, ";", 0},
        {0x1100, ";", 0},
        {0x5208, std::string(1, '\0'), 0},
        {0x0000, std::string(1, '\0'), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        sys::UartCommand sent = sys::UartCommandFor(c.command);
        EXPECT_EQ(std::string(sent.bytes), c.bytes);
        EXPECT_EQ(sent.pauseMs, c.pauseMs);
    }
}

TEST(ControlTypeValid, Ranges) {
    // Two separate ranges, 1 to 8 and 101 to 104: their ends are tested here and the numbers just
    // outside them, 0, 9, 100 and 105, below.
    for (int t : {1, 2, 8, 101, 104})
        EXPECT_TRUE(sys::ControlTypeValid(t)) << t;
    for (int t : {-1, 0, 9, 100, 105, 1000})
        EXPECT_FALSE(sys::ControlTypeValid(t)) << t;
}

} // namespace
