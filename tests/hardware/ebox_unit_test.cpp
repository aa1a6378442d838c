// The GPIO command layer, the model tables and the unit functions, on handles whose chip
// operations are fakes that record what they were asked.
#include "support/files.h"

#include <velshw/ebox.h>
#include <velshw/ebox_ops.h>
#include <vlibc/error.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vt = vels::test;

namespace {

// What a fake chip answers, and what it was asked.
struct Fake {
    int wait = 1, signal = 1, read = 1, write = 1, error = 1, inError = 0, maxDisk = 3;
    unsigned value = 0x5A;
    const char *name = "Velstrom-TM3733";
    std::string devices;
    int devicePath = 1;
    int result = 1; // answer of the forwarded operations
    std::vector<std::string> calls;
};

std::map<const EBOX_HANDLE *, Fake> gFakes;

Fake &F(const EBOX_HANDLE *h) {
    return gFakes[h];
}

int FakeWait(EBOX_HANDLE *h) {
    F(h).calls.push_back("Wait");
    return F(h).wait;
}
int FakeSignal(EBOX_HANDLE *h) {
    F(h).calls.push_back("Signal");
    return F(h).signal;
}
int FakeRead(EBOX_HANDLE *h, unsigned pin, unsigned *value) {
    F(h).calls.push_back("Read " + std::to_string(pin));
    *value = F(h).value;
    return F(h).read;
}
int FakeWrite(EBOX_HANDLE *h, unsigned word) {
    F(h).calls.push_back("Write " + std::to_string(word));
    return F(h).write;
}
int FakeError(EBOX_HANDLE *h, int *flag) {
    F(h).calls.push_back("ErrorProcessGet");
    *flag = F(h).inError;
    return F(h).error;
}
const char *FakeName(EBOX_HANDLE *h) {
    return F(h).name;
}
int FakeMaxDisk(EBOX_HANDLE *h) {
    return F(h).maxDisk;
}
int FakeDevicePath(EBOX_HANDLE *h, char *buf, int size) {
    if (!F(h).devicePath)
        return 0;
    snprintf(buf, size_t(size), "%s", F(h).devices.c_str());
    return 1;
}
int FakeLed(EBOX_HANDLE *h, int status, unsigned index) {
    F(h).calls.push_back("Led " + std::to_string(status) + " " + std::to_string(index));
    return F(h).result;
}
int FakeLedAll(EBOX_HANDLE *h, int status) {
    F(h).calls.push_back("LedAll " + std::to_string(status));
    return F(h).result;
}
int FakeLight(EBOX_HANDLE *h, int on) {
    F(h).calls.push_back("Light " + std::to_string(on));
    return F(h).result;
}
int FakeIsPowerBtnDisabled(EBOX_HANDLE *) {
    return 1;
}

// A unit handle (the unit functions) over n chips, each chip a zeroed handle with the fakes
// that the test gives it.
struct Unit {
    EBOX_HANDLE unit;
    std::vector<std::unique_ptr<EBOX_HANDLE>> chips;
    explicit Unit(int n) {
        memset(&unit, 0, sizeof(unit));
        EBOX_HANDLE **link = &unit.pNextChip;
        for (int i = 0; i < n; ++i) {
            chips.push_back(std::make_unique<EBOX_HANDLE>());
            memset(chips.back().get(), 0, sizeof(EBOX_HANDLE));
            chips.back()->uHostNo = unsigned(10 + i);
            *link = chips.back().get();
            link = &chips.back()->pNextChip;
        }
    }
    EBOX_HANDLE *chip(int i) { return chips[size_t(i)].get(); }
};

EBOX_HANDLE *NewChip(std::unique_ptr<EBOX_HANDLE> &owner) {
    owner = std::make_unique<EBOX_HANDLE>();
    memset(owner.get(), 0, sizeof(EBOX_HANDLE));
    owner->Wait = FakeWait;
    owner->Signal = FakeSignal;
    owner->ReadGpio = FakeRead;
    owner->WriteGpio = FakeWrite;
    return owner.get();
}

class EboxUnitTest : public ::testing::Test {
  protected:
    void SetUp() override { gFakes.clear(); }
};

using EboxGpioInfoGet = EboxUnitTest;

TEST_F(EboxGpioInfoGet, PinZeroFailsWithoutTheSemaphore) {
    std::unique_ptr<EBOX_HANDLE> owner;
    EBOX_HANDLE *h = NewChip(owner);
    unsigned value = 0;
    EXPECT_EQ(ebox_gpio_info_get(0, h, &value, 1), 0);
    EXPECT_TRUE(F(h).calls.empty());
    EXPECT_EQ(ebox_gpio_info_get(3, h, nullptr, 1), 0);
    EXPECT_EQ(ebox_gpio_info_get(3, nullptr, &value, 1), 0);
}

TEST_F(EboxGpioInfoGet, LockedReadHoldsTheSemaphoreForOneRead) {
    std::unique_ptr<EBOX_HANDLE> owner;
    EBOX_HANDLE *h = NewChip(owner);
    unsigned value = 0;
    ASSERT_EQ(ebox_gpio_info_get(18, h, &value, 1), 1);
    EXPECT_EQ(value, 0x5Au);
    EXPECT_EQ(F(h).calls, (std::vector<std::string>{"Wait", "Read 18", "Signal"}));
    F(h).calls.clear();
    ASSERT_EQ(ebox_gpio_info_get(18, h, &value, 0), 1);
    EXPECT_EQ(F(h).calls, (std::vector<std::string>{"Read 18"}));
}

TEST_F(EboxGpioInfoGet, FailedWaitReadsNothing) {
    std::unique_ptr<EBOX_HANDLE> owner;
    EBOX_HANDLE *h = NewChip(owner);
    F(h).wait = 0;
    unsigned value = 0;
    EXPECT_EQ(ebox_gpio_info_get(18, h, &value, 1), 0);
    EXPECT_EQ(F(h).calls, (std::vector<std::string>{"Wait"}));
}

TEST_F(EboxGpioInfoGet, FailedSignalKeepsTheRead) {
    std::unique_ptr<EBOX_HANDLE> owner;
    EBOX_HANDLE *h = NewChip(owner);
    F(h).signal = 0;
    unsigned value = 0;
    EXPECT_EQ(ebox_gpio_info_get(18, h, &value, 1), 1);
    F(h).read = 0;
    EXPECT_EQ(ebox_gpio_info_get(18, h, &value, 1), 0);
}

// A chip without ReadGpio reads as all clear, not as whatever the caller's variable held.
TEST_F(EboxGpioInfoGet, ChipWithoutReadZeroesTheValue) {
    std::unique_ptr<EBOX_HANDLE> owner;
    EBOX_HANDLE *h = NewChip(owner);
    h->ReadGpio = nullptr;
    unsigned value = 0xDEAD;
    EXPECT_EQ(ebox_gpio_info_get(18, h, &value, 1), 1);
    EXPECT_EQ(value, 0u);
}

using EboxGpioInfoSet = EboxUnitTest;

TEST_F(EboxGpioInfoSet, SignalFailureKeepsASuccessfulWrite) {
    std::unique_ptr<EBOX_HANDLE> owner;
    EBOX_HANDLE *h = NewChip(owner);
    F(h).signal = 0;
    EXPECT_EQ(ebox_gpio_info_set(0, h, 0x1234, 1), 1);
    EXPECT_EQ(F(h).calls, (std::vector<std::string>{"Wait", "Write 4660", "Signal"}));
}

TEST_F(EboxGpioInfoSet, FailuresAndMissingWrite) {
    std::unique_ptr<EBOX_HANDLE> owner;
    EBOX_HANDLE *h = NewChip(owner);
    F(h).write = 0;
    EXPECT_EQ(ebox_gpio_info_set(0, h, 1, 0), 0);
    F(h).write = 1;
    F(h).wait = 0;
    EXPECT_EQ(ebox_gpio_info_set(0, h, 1, 1), 0);
    EXPECT_EQ(F(h).calls.back(), "Wait");
    h->WriteGpio = nullptr;
    EXPECT_EQ(ebox_gpio_info_set(0, h, 1, 0), 1);
    EXPECT_EQ(ebox_gpio_info_set(0, nullptr, 1, 0), 0);
}

TEST(EboxGpioCmdWrite, WritesOneHexWordWithoutNewline) {
    vt::TempDir dir;
    EBOX_HANDLE h;
    memset(&h, 0, sizeof(h));
    snprintf(h.szGpioPath, sizeof(h.szGpioPath), "%s", (dir / "vels_pm_gpio").c_str());
    vt::WriteFile(h.szGpioPath, "old content that is longer");
    ASSERT_EQ(ebox_gpio_cmd_write(&h, 0x1310), 1);
    EXPECT_EQ(vt::ReadFile(h.szGpioPath), "0x1310");
    ASSERT_EQ(ebox_gpio_cmd_write(&h, 0), 1);
    EXPECT_EQ(vt::ReadFile(h.szGpioPath), "0x0");
}

// The word reaches the driver when the stream is closed: a refusal there is a failure.
TEST(EboxGpioCmdWrite, FailsWhenTheFileCannotTakeTheWord) {
    EBOX_HANDLE h;
    memset(&h, 0, sizeof(h));
    snprintf(h.szGpioPath, sizeof(h.szGpioPath), "/dev/full");
    EXPECT_EQ(ebox_gpio_cmd_write(&h, 0x300), 0);
    snprintf(h.szGpioPath, sizeof(h.szGpioPath), "/nonexistent-dir/vels_pm_gpio");
    EXPECT_EQ(ebox_gpio_cmd_write(&h, 0x300), 0);
    EXPECT_EQ(ebox_gpio_cmd_write(nullptr, 0x300), 0);
}

struct ModelCase {
    const char *name;
    int maxDisk, fans;
};

TEST(EboxModelTable, DisksAndFansByDisplayName) {
    // clang-format off
    const ModelCase cases[] = {
        {"Velstrom-KV9", 5, 1},
        {"Velstrom-KV938", 5, 1},
        {"Velstrom-KV935", 5, 2},
        {"Velstrom-KV932", 5, 2},
        {"Velstrom-TM6", 4, 1},
        {"Velstrom-TM638", 4, 1},
        {"Velstrom-TM635", 4, 3},
        {"Velstrom-TM639", 4, 3},
        {"Velstrom-TM634", 4, 3},
        {"Velstrom-TM3733", 3, 4},
        {"Velstrom-KV3733", 3, 4},
        {"Velstrom-TM3733ps", 3, 4},
        {"Velstrom-TM3736", 3, 4},
        {"Velstrom-TM3736ps", 3, 4},
        {"Velstrom-TM3732", 3, 3},
        {"Velstrom-TM3732ps", 3, 3},
        {"Velstrom-KV3739", 3, 2},
        {"Velstrom-KV3773", 3, 2},
        {"Velstrom-KV3739LZ", 3, 2},
        {"Velstrom-KV735", 2, 1},
        {"Velstrom-KV93", 5, 1},
        {"Velstrom-TM37", 3, 4},
        {"Velstrom-KV3", 3, 2},
        {"Velstrom-", 5, 1},
        {"Unknown", -1, -1},
        {"Velstrom-KV9385", -1, -1},
    };
    // clang-format on
    for (const ModelCase &c : cases) {
        EBOX_HANDLE h;
        memset(&h, 0, sizeof(h));
        h.UniqueGet = FakeName;
        F(&h).name = c.name;
        EXPECT_EQ(ebox_max_disk_get(&h), c.maxDisk) << c.name;
        EXPECT_EQ(ebox_fan_num_get(&h), c.fans) << c.name;
        gFakes.erase(&h);
    }
}

TEST_F(EboxUnitTest, ModelTableRefusesErrorStateAndMissingName) {
    EBOX_HANDLE h;
    memset(&h, 0, sizeof(h));
    EXPECT_EQ(ebox_max_disk_get(&h), -1); // no UniqueGet
    EXPECT_EQ(ebox_max_disk_get(nullptr), -1);
    h.UniqueGet = FakeName;
    h.ErrorProcessGet = FakeError;
    EXPECT_EQ(ebox_max_disk_get(&h), 3);
    F(&h).inError = 1;
    EXPECT_EQ(ebox_max_disk_get(&h), -1);
    EXPECT_EQ(ebox_fan_num_get(&h), -1);
    F(&h).inError = 0;
    F(&h).error = 0;
    EXPECT_EQ(ebox_fan_num_get(&h), -1);
}

// The defaults of the unit functions whose first chip lacks the operation, and their answers
// for a null unit.
TEST_F(EboxUnitTest, ForwardedDefaults) {
    Unit u(1);
    Unit none(0);
    unsigned value = 0;
    int status = 7;
    struct Case {
        const char *what;
        int empty, noChip, null;
        int (*call)(EBOX_HANDLE *);
    };
    static unsigned *pv;
    static int *ps;
    pv = &value;
    ps = &status;
    // clang-format off
    const Case cases[] = {
        {"read_gpio", 0, 0, 0, [](EBOX_HANDLE *h) { return ebox_unit_read_gpio(h, 3, pv); }},
        {"write_gpio", 0, 0, 0, [](EBOX_HANDLE *h) { return ebox_unit_write_gpio(h, 1); }},
        {"is_power_on", -1, -1, -1, [](EBOX_HANDLE *h) { return ebox_unit_is_power_on(h, nullptr); }},
        {"which_fan_err", -1, -1, -1, [](EBOX_HANDLE *h) { return ebox_unit_which_fan_err(h, nullptr); }},
        {"fanspeed_get", 1, 1, 1, [](EBOX_HANDLE *h) { return ebox_unit_fanspeed_get(h); }},
        {"power_control", 0, 0, 0, [](EBOX_HANDLE *h) { return ebox_unit_power_control(h, 1); }},
        {"raid_ready", 0, 0, 0, [](EBOX_HANDLE *h) { return ebox_unit_led_raid_ready_control(h, 1); }},
        {"led_disk", 0, 0, 0, [](EBOX_HANDLE *h) { return ebox_unit_led_disk_status_control(h, 4, 0); }},
        {"led_all", 0, 0, 0, [](EBOX_HANDLE *h) { return ebox_unit_led_disk_status_all_control(h, 4); }},
        {"fan_control", 0, 0, 0, [](EBOX_HANDLE *h) { return ebox_unit_fan_control(h, 5); }},
        {"redundant_power", 0, -1, -1, [](EBOX_HANDLE *h) { return ebox_unit_redundant_power_stat_get(h, ps); }},
        {"disk_count", 0, 0, -1, [](EBOX_HANDLE *h) { return ebox_unit_disk_count_get(h); }},
        {"fan_num", -1, -1, -1, [](EBOX_HANDLE *h) { return ebox_unit_fan_num_get(h); }},
        {"buzzer", -1, -1, -1, [](EBOX_HANDLE *h) { return ebox_unit_psu_buzzer_mute(h); }},
        {"btn_set", 0, 0, 0, [](EBOX_HANDLE *h) { return ebox_unit_power_btn_disable_set(h, 1); }},
        {"btn_get", 0, 0, 0, [](EBOX_HANDLE *h) { return ebox_unit_is_power_btn_disabled(h); }},
        {"btn_support", 0, -1, -1, [](EBOX_HANDLE *h) { return ebox_unit_is_support_power_btn_disable(h); }},
        {"switch_mode", -1, -1, -1, [](EBOX_HANDLE *h) { return ebox_unit_switch_mode_get(h); }},
        {"deep_sleep", 1, 1, 0, [](EBOX_HANDLE *h) { return ebox_unit_deep_sleep_led_ctl(h, 1); }},
        {"disk_light", 1, 1, 0, [](EBOX_HANDLE *h) { return ebox_unit_led_disk_light(h, 1); }},
        {"wait", 1, 1, 1, [](EBOX_HANDLE *h) { return ebox_unit_wait(h); }},
        {"signal", 1, 1, 1, [](EBOX_HANDLE *h) { return ebox_unit_signal(h); }},
    };
    // clang-format on
    for (const Case &c : cases) {
        EXPECT_EQ(c.call(&u.unit), c.empty) << c.what;
        EXPECT_EQ(c.call(&none.unit), c.noChip) << c.what;
        EXPECT_EQ(c.call(nullptr), c.null) << c.what;
    }
    EXPECT_EQ(ebox_unit_gpio_addr_get(&u.unit, 20), 20u);
    EXPECT_EQ(ebox_unit_gpio_addr_get(nullptr, 21), 21u);
    EXPECT_STREQ(ebox_unit_model_name_get(&u.unit), "Unknown");
    EXPECT_STREQ(ebox_unit_model_name_get(nullptr), "Unknown");
    EXPECT_EQ(ebox_unit_redundant_power_stat_get(&u.unit, nullptr), -1);
}

TEST_F(EboxUnitTest, NullUnitSetsBadParameters) {
    VLIBCErrSet(0, "", 0);
    EXPECT_EQ(ebox_unit_switch_mode_get(nullptr), -1);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    VLIBCErrSet(0, "", 0);
    EXPECT_EQ(ebox_unit_led_disk_light(nullptr, 1), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

TEST_F(EboxUnitTest, FirstChipAnswersWithItsOwnHandle) {
    Unit u(2);
    u.chip(0)->UniqueGet = FakeName;
    F(u.chip(0)).name = "Velstrom-KV935";
    u.chip(0)->IsPowerBtnDisabled = FakeIsPowerBtnDisabled;
    u.chip(0)->ReadGpio = FakeRead;
    EXPECT_STREQ(ebox_unit_model_name_get(&u.unit), "Velstrom-KV935");
    EXPECT_EQ(ebox_unit_is_power_btn_disabled(&u.unit), 1);
    EXPECT_EQ(ebox_unit_is_support_power_btn_disable(&u.unit), 1);
    unsigned value = 0;
    EXPECT_EQ(ebox_unit_read_gpio(&u.unit, 4, &value), 1);
    EXPECT_EQ(F(u.chip(0)).calls, (std::vector<std::string>{"Read 4"}));
    EXPECT_TRUE(F(u.chip(1)).calls.empty());
}

struct LedCase {
    unsigned index;
    int chip;          // the chip called, -1 none
    unsigned relative; // the index it got
};

TEST_F(EboxUnitTest, DiskIndexRunsOverTheChips) {
    const LedCase cases[] = {{0, 0, 0}, {2, 0, 2}, {3, 1, 0}, {6, 2, 0}, {8, 2, 2}, {9, -1, 0}};
    for (const LedCase &c : cases) {
        gFakes.clear();
        Unit u(3);
        for (int i = 0; i < 3; ++i) {
            u.chip(i)->MaxDiskGet = FakeMaxDisk;
            u.chip(i)->LedDiskStatusControl = FakeLed;
        }
        const int expected = c.chip >= 0 ? 1 : 0;
        EXPECT_EQ(ebox_unit_led_disk_status_control(&u.unit, 4, c.index), expected) << c.index;
        for (int i = 0; i < 3; ++i) {
            std::vector<std::string> want;
            if (i == c.chip)
                want.push_back("Led 4 " + std::to_string(c.relative));
            EXPECT_EQ(F(u.chip(i)).calls, want) << c.index << " chip " << i;
        }
    }
}

TEST_F(EboxUnitTest, ChipWithoutDiskCountIsSkipped) {
    Unit u(2);
    u.chip(1)->MaxDiskGet = FakeMaxDisk;
    u.chip(1)->LedDiskStatusControl = FakeLed;
    EXPECT_EQ(ebox_unit_led_disk_status_control(&u.unit, 3, 1), 1);
    EXPECT_EQ(F(u.chip(1)).calls, (std::vector<std::string>{"Led 3 1"}));
    EXPECT_EQ(ebox_unit_disk_count_get(&u.unit), 3);
    u.chip(0)->MaxDiskGet = FakeMaxDisk;
    F(u.chip(0)).maxDisk = 5;
    EXPECT_EQ(ebox_unit_disk_count_get(&u.unit), 8);
    F(u.chip(1)).maxDisk = -1;
    EXPECT_EQ(ebox_unit_disk_count_get(&u.unit), -1);
}

TEST_F(EboxUnitTest, AllLedsAndLightsWalkTheChain) {
    Unit u(3);
    for (int i = 0; i < 3; ++i) {
        u.chip(i)->LedDiskStatusAllControl = FakeLedAll;
        u.chip(i)->LedDiskLight = FakeLight;
    }
    F(u.chip(2)).result = 0;
    EXPECT_EQ(ebox_unit_led_disk_status_all_control(&u.unit, 4), 0); // the last one's answer
    F(u.chip(2)).result = 1;
    F(u.chip(1)).result = 0;
    EXPECT_EQ(ebox_unit_led_disk_status_all_control(&u.unit, 3), 1);
    for (int i = 0; i < 3; ++i)
        F(u.chip(i)).calls.clear();
    EXPECT_EQ(ebox_unit_led_disk_light(&u.unit, 0), 0);
    EXPECT_EQ(F(u.chip(0)).calls, (std::vector<std::string>{"Light 0"}));
    EXPECT_EQ(F(u.chip(1)).calls, (std::vector<std::string>{"Light 0"}));
    EXPECT_TRUE(F(u.chip(2)).calls.empty()); // stopped at the first refusal
}

struct PathCase {
    const char *what;
    std::vector<std::string> lists;
    int size;
    int result;
    const char *joined;
};

// The chips' lists are joined with "," into a cleared buffer; one that does not fit whole
// fails the call instead of running past the buffer or cutting a device name.
TEST_F(EboxUnitTest, DiskPathJoinsTheChipsLists) {
    const std::string long1(300, 'a'), long2(300, 'b');
    // clang-format off
    const PathCase cases[] = {
        {"one chip", {"/dev/sda,/dev/sdb"}, 512, 1, "/dev/sda,/dev/sdb"},
        {"two chips", {"/dev/sda,/dev/sdb", "/dev/sdc"}, 512, 1, "/dev/sda,/dev/sdb,/dev/sdc"},
        {"three chips", {"/dev/sda", "/dev/sdb", "/dev/sdc"}, 512, 1, "/dev/sda,/dev/sdb,/dev/sdc"},
        {"empty chip", {"/dev/sda", "", "/dev/sdc"}, 512, 1, "/dev/sda,/dev/sdc"},
        {"no room", {long1, long2}, 512, 0, ""},
        {"just fits", {std::string(255, 'c'), std::string(255, 'd')}, 512, 1, nullptr},
        {"small buffer", {"/dev/sda"}, 511, 0, "junk"},
    };
    // clang-format on
    for (const PathCase &c : cases) {
        gFakes.clear();
        Unit u(int(c.lists.size()));
        for (size_t i = 0; i < c.lists.size(); ++i) {
            u.chip(int(i))->DevicePathGet = FakeDevicePath;
            F(u.chip(int(i))).devices = c.lists[i];
        }
        std::vector<char> buf(size_t(c.size), 'x');
        snprintf(buf.data(), buf.size(), "junk");
        EXPECT_EQ(ebox_unit_disk_path_get(&u.unit, buf.data(), c.size), c.result) << c.what;
        if (c.joined != nullptr)
            EXPECT_STREQ(buf.data(), c.joined) << c.what;
        else
            EXPECT_EQ(strlen(buf.data()), 511u) << c.what;
    }
}

TEST_F(EboxUnitTest, DiskPathFailsWithAChipThatCannotBeRead) {
    Unit u(2);
    for (int i = 0; i < 2; ++i) {
        u.chip(i)->DevicePathGet = FakeDevicePath;
        F(u.chip(i)).devices = "/dev/sdz";
    }
    F(u.chip(1)).devicePath = 0;
    char buf[512];
    EXPECT_EQ(ebox_unit_disk_path_get(&u.unit, buf, sizeof(buf)), 0);
    EXPECT_EQ(ebox_unit_disk_path_get(nullptr, buf, sizeof(buf)), 0);
    EXPECT_EQ(ebox_unit_disk_path_get(&u.unit, nullptr, 512), 0);
}

// A null unit answers "not in error" and says so in the flag.
TEST_F(EboxUnitTest, ErrorProcessOverTheChain) {
    int flag = 7;
    EXPECT_EQ(ebox_unit_error_process_get(nullptr, &flag), 1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(ebox_unit_error_process_get(nullptr, nullptr), 1);
    Unit u(3);
    for (int i = 0; i < 3; ++i)
        u.chip(i)->ErrorProcessGet = FakeError;
    flag = 7;
    EXPECT_EQ(ebox_unit_error_process_get(&u.unit, &flag), 1);
    EXPECT_EQ(flag, 0);
    F(u.chip(1)).inError = 1;
    EXPECT_EQ(ebox_unit_error_process_get(&u.unit, &flag), 1);
    EXPECT_EQ(flag, 1);
    F(u.chip(0)).error = 0;
    EXPECT_EQ(ebox_unit_error_process_get(&u.unit, &flag), 0);
}

} // namespace
