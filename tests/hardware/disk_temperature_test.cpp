// The SCT status dump reader on fixture dumps.
#include <velshw/disk.h>

#include "disk/velshw_disk_temperature_internal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// A fixture that cannot be opened returns -100, which no case expects, so it cannot pass for the
// -1 of a cut dump. ADD_FAILURE is used because the fatal assertions need a function returning
// void.
int ParseFixture(const std::string &name) {
    std::string path = std::string(VELS_FIXTURES) + "/sct/" + name;
    FILE *fp = fopen(path.c_str(), "re");
    if (fp == nullptr) {
        ADD_FAILURE() << path;
        return -100;
    }
    int t = velshw::SctTemperatureParse(fp);
    fclose(fp);
    return t;
}

// The stream reads straight from copy, which must therefore outlive it. The size leaves out the
// terminator, so the parser meets end of file right after the text.
int ParseText(const char *text) {
    std::string copy = text;
    FILE *fp = fmemopen(copy.data(), copy.size(), "r");
    int t = velshw::SctTemperatureParse(fp);
    fclose(fp);
    return t;
}

TEST(SctTemperatureParse, Dumps) {
    struct Case {
        const char *file;
        int temperature;
    } cases[] = {
        {"status_42c.txt", 42},
        {"status_127c.txt", 127},
        {"status_100c.txt", 100},
        {"status_cut_at_b0.txt", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ParseFixture(c.file), c.temperature);
    }
}

// Offsets and bytes are hexadecimal, and the ninth byte after the offset is the reading: 31 gives
// 49. The offset must be above b8, so b9 counts and b8 does not.
TEST(SctTemperatureParse, Lines) {
    struct Case {
        const char *text;
        int temperature;
    } cases[] = {
        {"", -1},
        {"garbage\n", -1},
        // The first line past 0xb8 decides, whatever follows.
        {" c0 0 0 0 0 0 0 0 0 31 0\n d0 0 0 0 0 0 0 0 0 32 0\n", 0x31},
        {" b9 0 0 0 0 0 0 0 0 33 0\n", 0x33},
        {" b8 0 0 0 0 0 0 0 0 33 0\n", -1},
        {" c0 0 0 0\n", -1},                 // too short
        {" c0 0 0 0 0 0 0 0 0 1ff 0\n", -1}, // not a byte
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseText(c.text), c.temperature);
    }
}

} // namespace
