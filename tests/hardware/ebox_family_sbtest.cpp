// The chip families on the wire: for each operation of each family, the command words the
// chip stand-in received and the answers decoded from what it reported.
#include "hardware/ebox_fixture.h"
#include "support/syslog.h"

#include <velshw/ebox.h>
#include <velshw/ebox_ops.h>
#include <vlibc/error.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <string>
#include <sys/sem.h>
#include <utility>
#include <vector>

namespace vt = vels::test;

namespace {

using Words = std::vector<unsigned>;
using Pins = std::vector<std::pair<unsigned, unsigned>>;
using Op = std::function<int(EBOX_HANDLE *)>;

// A 9705 read of pin: idle, read strobe, idle.
Words R(unsigned pin) {
    // The pin address is the distance from pin 16, placed from bit 10 up: pin 17 gives 0x400 and
    // pin 20 gives 0x1000. The bits 0x200 and 0x100 are strobes that act when low, and a read
    // drops 0x200. R(17) is therefore 0x700, 0x500, 0x700.
    const unsigned a = (pin - 16) << 10;
    return {a | 0x300, a | 0x100, a | 0x300};
}
// A 9705 write of word (which carries the pin's address): idle, write strobe, idle.
Words W(unsigned word) {
    // A write drops 0x100 and leaves 0x200 high, the reverse of a read. W(0x404) is 0x704, 0x604,
    // 0x704: the address of pin 17 with the data byte 0x04 below it. The word is the same in all
    // three steps apart from the strobe.
    const unsigned v = word | 0x300;
    return {v, v & ~0x100U, v};
}
// Joins the word groups in the order given. The tests compare complete sequences, so a missing,
// extra or reordered access fails a case.
Words Cat(std::initializer_list<Words> parts) {
    Words all;
    for (const Words &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
// The 3xxx's assembly of the output word: pins 3 (or 6 on a chained unit), 4 and 5.
const Words kAssemble = {0x180, 0x200, 0x280};
// On the 3xxx a read command is the pin number shifted left by 7, so pin 3 gives 0x180, pin 4
// 0x200, pin 5 0x280 and pin 6 0x300. One word is enough per read, with no strobes.
Words Assemble(unsigned ledPin = 3) {
    return {ledPin << 7, 0x200, 0x280};
}

struct WireCase {
    const char *what;
    vt::ChipFamily family;
    const char *unique;
    const char *emid;
    Pins pins; // inputs (9705: also the latches) before the operation
    Op op;
    int result;
    // The exact sequence expected on the wire. An empty list means that the operation has to
    // refuse its arguments before it talks to the chip.
    Words words;
};

// The whole 3xxx family is represented by the 0x3826 in these tests.
const char *DeviceId(vt::ChipFamily f) {
    return f == vt::ChipFamily::k9705 ? "0x9705" : "0x3826";
}

class EboxWire : public vt::EboxTest {
  protected:
    // A chip handle of a unit of the given model behind a fresh host.
    EBOX_HANDLE *Chip(vt::ChipFamily family, const char *unique, const char *emid,
                      vt::EboxChip **model, const char *errorHandle = "no") {
        // The counter gives each call its own host entry, so the words and pins of one case cannot
        // leak into another, even for the same model.
        const std::string entry = "host" + std::to_string(next_++);
        vt::EboxKeys keys = vt::EboxInfo(DeviceId(family), emid, unique, "/dev/sda,/dev/sdb");
        // The entry is edited in place and just when the key is already present; a set of keys
        // without error_handle stays as it is.
        for (auto &kv : keys)
            if (kv.first == "error_handle")
                kv.second = errorHandle;
        // A 3xxx unit whose EMID is not "0" takes the pin 6 form, the others pin 3. The 9705 keeps
        // the default of 3 whatever its EMID.
        const bool chained3733 = family == vt::ChipFamily::k3xxx && std::string(emid) != "0";
        *model = &AddHost(entry, family, keys, chained3733 ? 6 : 3);
        // The handle is built inside the container and its address is handed to the test. A
        // std::list keeps that address valid while further handles are added, which a vector would
        // not.
        handles_.emplace_back();
        EBOX_HANDLE *h = &handles_.back();
        EXPECT_EQ(ebox_handle_get(HostDir(entry).c_str(), h, unsigned(next_)), 1) << entry;
        return h;
    }

    void Run(const WireCase &c) {
        vt::EboxChip *model = nullptr;
        EBOX_HANDLE *h = Chip(c.family, c.unique, c.emid, &model);
        // The inputs have to be in place before the operation runs, since the setters derive the
        // word they write from what they read.
        for (const auto &[pin, value] : c.pins)
            model->SetPin(pin, value);
        EXPECT_EQ(c.op(h), c.result) << c.what;
        EXPECT_EQ(model->Words(), c.words) << c.what;
        EXPECT_EQ(model->Malformed(), 0) << c.what;
        // The value 1 means that the semaphore is free and 0 that it is taken. This is checked for
        // refused operations too, because an early return that keeps it would block the next user
        // of the host.
        EXPECT_EQ(semctl(h->Semid, 0, GETVAL), 1) << c.what << ": semaphore left taken";
    }

    std::list<EBOX_HANDLE> handles_;
    int next_ = 0;
};

constexpr auto k9705 = vt::ChipFamily::k9705;
constexpr auto k3xxx = vt::ChipFamily::k3xxx;

// Setters read a pin, change their own bits and write the rest back. All LEDs on turns 0x40 into
// 0x40 | 0x1F = 0x5F, written as 0x45F. Fan bits on pin 20 are 3 for stop, 2 for low, 1 for middle
// and 0 for high. Bit 0x10 of pin 20 is not carried over, since writing it presses the power
// button: fan stop on 0x14 writes 0x1007, not 0x1017. Disabling the button reads pin 20 once to
// learn the state and again before the write.
TEST_F(EboxWire, Chip9705Setters) {
    // clang-format off
    const WireCase cases[] = {
        {"disk led on", k9705, "KV932", "0", {}, [](EBOX_HANDLE *h) { return h->LedDiskStatusControl(h, 4, 2); }, 1, Cat({R(17), W(0x404)})},
        {"disk led off", k9705, "KV932", "0", {{17, 0xFF}}, [](EBOX_HANDLE *h) { return h->LedDiskStatusControl(h, 3, 0); }, 1, Cat({R(17), W(0x4FE)})},
        {"disk led index 5", k9705, "KV932", "0", {}, [](EBOX_HANDLE *h) { return h->LedDiskStatusControl(h, 4, 5); }, 0, {}},
        {"disk led status 2", k9705, "KV932", "0", {}, [](EBOX_HANDLE *h) { return h->LedDiskStatusControl(h, 2, 1); }, 0, {}},
        {"all leds on", k9705, "KV932", "0", {{17, 0x40}}, [](EBOX_HANDLE *h) { return h->LedDiskStatusAllControl(h, 4); }, 1, Cat({R(17), W(0x45F)})},
        {"all leds off", k9705, "KV932", "0", {{17, 0x9F}}, [](EBOX_HANDLE *h) { return h->LedDiskStatusAllControl(h, 3); }, 1, Cat({R(17), W(0x480)})},
        {"deep sleep on", k9705, "KV932", "0", {{17, 0x01}}, [](EBOX_HANDLE *h) { return h->DeepSleepLedCtl(h, 1); }, 1, Cat({R(17), W(0x481)})},
        {"lights off", k9705, "KV932", "0", {}, [](EBOX_HANDLE *h) { return h->LedDiskLight(h, 0); }, 1, Cat({R(17), W(0x440)})},
        {"lights on", k9705, "TM3732", "1", {{17, 0x43}}, [](EBOX_HANDLE *h) { return h->LedDiskLight(h, 1); }, 1, Cat({R(17), W(0x403)})},
        {"fan stop", k9705, "KV932", "0", {{20, 0x14}}, [](EBOX_HANDLE *h) { return h->FanControl(h, 1); }, 1, Cat({R(20), W(0x1007)})},
        {"fan low", k9705, "KV932", "0", {}, [](EBOX_HANDLE *h) { return h->FanControl(h, 3); }, 1, Cat({R(20), W(0x1002)})},
        {"fan middle", k9705, "KV932", "0", {{20, 0x03}}, [](EBOX_HANDLE *h) { return h->FanControl(h, 5); }, 1, Cat({R(20), W(0x1001)})},
        {"fan high", k9705, "KV932", "0", {{20, 0x23}}, [](EBOX_HANDLE *h) { return h->FanControl(h, 9); }, 1, Cat({R(20), W(0x1020)})},
        {"fan 0", k9705, "KV932", "0", {}, [](EBOX_HANDLE *h) { return h->FanControl(h, 0); }, 0, {}},
        {"fan 10", k9705, "KV932", "0", {}, [](EBOX_HANDLE *h) { return h->FanControl(h, 10); }, 0, {}},
        {"fan low TM634 crosses 2 and 3", k9705, "TM634", "0", {{20, 0x04}}, [](EBOX_HANDLE *h) { return h->FanControl(h, 3); }, 1, Cat({R(20), W(0x100A)})},
        {"raid pattern 1", k9705, "KV932", "0", {{20, 0x01}}, [](EBOX_HANDLE *h) { return h->LedRaidReadyControl(h, 1); }, 1, Cat({R(20), W(0x1005)})},
        {"raid both", k9705, "KV932", "0", {{20, 0x11}}, [](EBOX_HANDLE *h) { return h->LedRaidReadyControl(h, 5); }, 1, Cat({R(20), W(0x100D)})},
        {"raid off", k9705, "KV932", "0", {{20, 0x0C}}, [](EBOX_HANDLE *h) { return h->LedRaidReadyControl(h, 0); }, 1, Cat({R(20), W(0x1000)})},
        {"raid 3", k9705, "KV932", "0", {}, [](EBOX_HANDLE *h) { return h->LedRaidReadyControl(h, 3); }, 0, {}},
        {"button disable", k9705, "KV932", "0", {{20, 0x12}}, [](EBOX_HANDLE *h) { return h->PowerBtnDisableSet(h, 1); }, 1, Cat({R(20), R(20), W(0x1022)})},
        {"button already disabled", k9705, "KV932", "0", {{20, 0x20}}, [](EBOX_HANDLE *h) { return h->PowerBtnDisableSet(h, 1); }, 1, R(20)},
        {"button enable", k9705, "KV932", "0", {{20, 0x21}}, [](EBOX_HANDLE *h) { return h->PowerBtnDisableSet(h, 0); }, 1, Cat({R(20), R(20), W(0x1001)})},
        {"button 2", k9705, "KV932", "0", {}, [](EBOX_HANDLE *h) { return h->PowerBtnDisableSet(h, 2); }, 0, {}},
        {"buzzer mute", k9705, "TM3736ps", "0", {{17, 0x24}}, [](EBOX_HANDLE *h) { return h->PsuBuzzerMute(h); }, 1, Cat({R(17), W(0x404), W(0x424), W(0x404)})},
    };
    // clang-format on
    for (const WireCase &c : cases)
        Run(c);
}

// The chip takes all outputs in one word, so a setter first rebuilds that word from three pins and
// then changes its own bits. LED states come from pin 3 shifted right by 2: 0x0C gives 0x03, and
// lighting index 2 makes it 0x07. Pin 5 at 0x1C contributes 0x9800, so 0x9807 is written. The fan
// bits of pin 4 move to other places, 0x08 to 0x20 and 0x10 to 0x400. Leaving out one of the reads
// would switch off what that pin reports.
TEST_F(EboxWire, Chip3xxxSetters) {
    // clang-format off
    const WireCase cases[] = {
        {"disk led on", k3xxx, "KV935", "0", {}, [](EBOX_HANDLE *h) { return h->LedDiskStatusControl(h, 4, 4); }, 1, Cat({kAssemble, {0x10}})},
        {"disk led keeps the others", k3xxx, "KV935", "0", {{3, 0x0C}, {5, 0x1C}}, [](EBOX_HANDLE *h) { return h->LedDiskStatusControl(h, 4, 2); }, 1, Cat({kAssemble, {0x9807}})},
        {"disk led off", k3xxx, "KV935", "0", {{3, 0x7C}}, [](EBOX_HANDLE *h) { return h->LedDiskStatusControl(h, 3, 0); }, 1, Cat({kAssemble, {0x1E}})},
        {"disk led beyond the chip", k3xxx, "TM3733", "0", {}, [](EBOX_HANDLE *h) { return h->LedDiskStatusControl(h, 4, 3); }, 0, {}},
        {"disk led status 5", k3xxx, "KV935", "0", {}, [](EBOX_HANDLE *h) { return h->LedDiskStatusControl(h, 5, 0); }, 0, {}},
        {"chained unit reads pin 6", k3xxx, "TM3733", "1", {{6, 0x04}}, [](EBOX_HANDLE *h) { return h->LedDiskStatusControl(h, 4, 2); }, 1, Cat({Assemble(6), {0x05}})},
        {"all leds on", k3xxx, "KV938", "0", {}, [](EBOX_HANDLE *h) { return h->LedDiskStatusAllControl(h, 4); }, 1, Cat({kAssemble, {0x1F}})},
        {"all leds off", k3xxx, "KV938", "0", {{3, 0x7C}, {4, 0x10}}, [](EBOX_HANDLE *h) { return h->LedDiskStatusAllControl(h, 3); }, 1, Cat({kAssemble, {0x400}})},
        {"fan stop", k3xxx, "KV938", "0", {}, [](EBOX_HANDLE *h) { return h->FanControl(h, 1); }, 1, Cat({kAssemble, {0x420}})},
        {"fan low", k3xxx, "KV938", "0", {{4, 0x08}}, [](EBOX_HANDLE *h) { return h->FanControl(h, 2); }, 1, Cat({kAssemble, {0x400}})},
        {"fan middle", k3xxx, "KV938", "0", {{4, 0x10}}, [](EBOX_HANDLE *h) { return h->FanControl(h, 5); }, 1, Cat({kAssemble, {0x20}})},
        {"fan 7 clears both", k3xxx, "KV938", "0", {{4, 0x18}, {3, 0x04}}, [](EBOX_HANDLE *h) { return h->FanControl(h, 7); }, 1, Cat({kAssemble, {0x01}})},
        {"fan 0", k3xxx, "KV938", "0", {}, [](EBOX_HANDLE *h) { return h->FanControl(h, 0); }, 0, {}},
        {"raid pattern 2", k3xxx, "KV938", "0", {{5, 0x04}}, [](EBOX_HANDLE *h) { return h->LedRaidReadyControl(h, 2); }, 1, Cat({kAssemble, {0x1000}})},
        {"raid 5 is 9705 only", k3xxx, "KV938", "0", {}, [](EBOX_HANDLE *h) { return h->LedRaidReadyControl(h, 5); }, 0, {}},
        {"button disable", k3xxx, "KV935", "0", {}, [](EBOX_HANDLE *h) { return h->PowerBtnDisableSet(h, 1); }, 1, Cat({{0x280}, kAssemble, {0x8000}})},
        {"button already disabled", k3xxx, "TM639", "0", {{5, 0x10}}, [](EBOX_HANDLE *h) { return h->PowerBtnDisableSet(h, 1); }, 1, {0x280}},
        {"button enable", k3xxx, "KV735", "0", {{5, 0x10}, {3, 0x08}}, [](EBOX_HANDLE *h) { return h->PowerBtnDisableSet(h, 0); }, 1, Cat({{0x280}, kAssemble, {0x02}})},
        {"buzzer mute", k3xxx, "TM3733ps", "0", {{3, 0x04}}, [](EBOX_HANDLE *h) { return h->PsuBuzzerMute(h); }, 1, Cat({kAssemble, {0x01, 0x2001, 0x01}})},
    };
    // clang-format on
    for (const WireCase &c : cases)
        Run(c);
}

struct PowerCase {
    const char *what;
    vt::ChipFamily family;
    const char *unique;
    bool powered;
    int on;
    // 1 means that the button was pressed and 0 that the unit was already in the wanted state, so
    // 0 is no failure in this table.
    int result;
    Words words;
    // The pauses in microseconds, in call order; the list is empty when no press takes place.
    std::vector<unsigned long> pauses;
    bool poweredAfter;
};

// The button is held 5 ms to switch on and 7 s to switch off (recorded, not slept).
TEST_F(EboxWire, PowerControl) {
    // One question about the 9705's power state takes three reads of pin 18, and PowerControl asks
    // before it does anything. The press is the same word for on and off, so pressing without
    // asking could switch a unit the wrong way.
    const Words ask9705 = Cat({R(18), R(18), R(18)});
    // clang-format off
    const PowerCase cases[] = {
        {"9705 off", k9705, "KV932", true, 0, 1, Cat({ask9705, W(0x1010), W(0x1000)}), {7000000}, false},
        {"9705 on", k9705, "TM3736", false, 1, 1, Cat({ask9705, W(0x1010), W(0x1000)}), {5000}, true},
        {"9705 already on", k9705, "KV932", true, 1, 0, ask9705, {}, true},
        {"9705 any non-zero is on", k9705, "KV932", true, 2, 0, ask9705, {}, true},
        {"3xxx off", k3xxx, "KV938", true, 0, 1, {0x200, 0x40, 0x0}, {7000000}, false},
        {"3xxx on", k3xxx, "TM639", false, 1, 1, {0x200, 0x40, 0x0}, {5000}, true},
        {"3xxx already off", k3xxx, "KV938", false, 0, 0, {0x200}, {}, false},
    };
    // clang-format on
    for (const PowerCase &c : cases) {
        // The recorder is shared by the cases and would otherwise still hold the pauses of the
        // previous one.
        vt::EboxPauses().clear();
        vt::EboxChip *model = nullptr;
        EBOX_HANDLE *h = Chip(c.family, c.unique, "0", &model);
        model->SetPowered(c.powered);
        model->SetPin(3, 0x7C); // lit LEDs: the press word overwrites them all
        EXPECT_EQ(h->PowerControl(h, c.on), c.result) << c.what;
        EXPECT_EQ(model->Words(), c.words) << c.what;
        EXPECT_EQ(vt::EboxPauses(), c.pauses) << c.what;
        EXPECT_EQ(model->Powered(), c.poweredAfter) << c.what;
        EXPECT_EQ(semctl(h->Semid, 0, GETVAL), 1) << c.what;
    }
}

struct QueryCase {
    const char *what;
    vt::ChipFamily family;
    const char *unique;
    bool powered;
    // Raw pin values, before the decoding that the queries apply to them.
    Pins pins;
    Op op;
    int result;
};

int Status(EBOX_HANDLE *h) {
    // Starts at a value that no expected result contains, so a call that leaves the status
    // unwritten shows up in the sum.
    int status = -7;
    const int n = h->RedundantPowerStatGet(h, &status);
    // Two supplies with both flags set give 2 * 10 + 3 = 23, and one supply with flag 2 gives 12.
    return n * 10 + status; // count and flags in one number
}

// The raw bits are shifted, masked to the fans the unit has and, on some models, reordered. Pin 18
// at 0x0E on the KV932 leaves 0x02. Pin 6 at 0x04 becomes 0x1 on the KV3733 but 0x4 on the TM3733,
// where the ends are swapped. A failed fan makes the 9705 report speed 1 although pin 20 at 0
// would mean 6. With the unit off, the 9705 reports no supplies while the 3xxx still does.
TEST_F(EboxWire, Queries) {
    // clang-format off
    const QueryCase cases[] = {
        {"9705 on", k9705, "KV932", true, {}, [](EBOX_HANDLE *h) { return h->IsPowerOn(h, nullptr); }, 1},
        {"9705 off", k9705, "KV932", false, {}, [](EBOX_HANDLE *h) { return h->IsPowerOn(h, nullptr); }, 0},
        {"9705 fans 0 and 2", k9705, "TM3736", true, {{18, 0x05}}, [](EBOX_HANDLE *h) { return h->WhichFanErr(h, nullptr); }, 0x05},
        {"9705 fans beyond the count", k9705, "KV932", true, {{18, 0x0E}}, [](EBOX_HANDLE *h) { return h->WhichFanErr(h, nullptr); }, 0x02},
        {"9705 fans of a unit that is off", k9705, "KV932", false, {{18, 0x03}}, [](EBOX_HANDLE *h) { return h->WhichFanErr(h, nullptr); }, 0},
        {"9705 speed high", k9705, "KV932", true, {{20, 0x00}}, [](EBOX_HANDLE *h) { return h->FanSpeedGet(h); }, 6},
        {"9705 speed middle", k9705, "KV932", true, {{20, 0x01}}, [](EBOX_HANDLE *h) { return h->FanSpeedGet(h); }, 5},
        {"9705 speed low", k9705, "KV932", true, {{20, 0x02}}, [](EBOX_HANDLE *h) { return h->FanSpeedGet(h); }, 4},
        {"9705 speed stopped", k9705, "KV932", true, {{20, 0x03}}, [](EBOX_HANDLE *h) { return h->FanSpeedGet(h); }, 1},
        {"9705 speed TM3736 crossed", k9705, "TM3736", true, {{20, 0x01}}, [](EBOX_HANDLE *h) { return h->FanSpeedGet(h); }, 4},
        {"9705 speed with a failed fan", k9705, "KV932", true, {{18, 0x01}}, [](EBOX_HANDLE *h) { return h->FanSpeedGet(h); }, 1},
        {"9705 supplies", k9705, "TM3736ps", true, {{18, 0xC0}}, Status, 23},
        {"9705 supply 2", k9705, "TM3732ps", true, {{18, 0x80}}, Status, 12},
        {"9705 supplies of a unit that is off", k9705, "TM3736ps", false, {{18, 0xC0}}, Status, 0},
        {"9705 button disabled", k9705, "KV932", true, {{20, 0x20}}, [](EBOX_HANDLE *h) { return h->IsPowerBtnDisabled(h); }, 1},
        {"9705 switch mode", k9705, "KV932", true, {{19, 0x01}}, [](EBOX_HANDLE *h) { return h->SwitchModeGet(h); }, 1},
        {"9705 switch mode clear", k9705, "KV932", true, {{19, 0xFE}}, [](EBOX_HANDLE *h) { return h->SwitchModeGet(h); }, 0},
        {"3xxx on", k3xxx, "KV938", true, {}, [](EBOX_HANDLE *h) { return h->IsPowerOn(h, nullptr); }, 1},
        {"3xxx off", k3xxx, "KV938", false, {}, [](EBOX_HANDLE *h) { return h->IsPowerOn(h, nullptr); }, 0},
        {"3xxx given inputs", k3xxx, "KV938", true, {}, [](EBOX_HANDLE *h) { unsigned v = 0x2; return h->IsPowerOn(h, &v); }, 0},
        {"3xxx speed fault", k3xxx, "KV938", true, {{4, 0x01}}, [](EBOX_HANDLE *h) { return h->FanSpeedGet(h); }, 1},
        {"3xxx speed low", k3xxx, "KV938", true, {{4, 0x08}}, [](EBOX_HANDLE *h) { return h->FanSpeedGet(h); }, 4},
        {"3xxx speed high", k3xxx, "KV938", true, {}, [](EBOX_HANDLE *h) { return h->FanSpeedGet(h); }, 6},
        {"3xxx speed of a unit that is off", k3xxx, "KV938", false, {}, [](EBOX_HANDLE *h) { return h->FanSpeedGet(h); }, 1},
        {"3xxx single fan fault", k3xxx, "KV938", true, {{4, 0x01}}, [](EBOX_HANDLE *h) { return h->WhichFanErr(h, nullptr); }, 1},
        {"3xxx single fan of a unit that is off", k3xxx, "KV938", false, {{4, 0x01}}, [](EBOX_HANDLE *h) { return h->WhichFanErr(h, nullptr); }, 0},
        {"3xxx fans on pin 1", k3xxx, "KV935", true, {{1, 0x08}}, [](EBOX_HANDLE *h) { return h->WhichFanErr(h, nullptr); }, 0x2},
        {"3xxx fans TM3733 swapped ends", k3xxx, "TM3733", true, {{6, 0x04}}, [](EBOX_HANDLE *h) { return h->WhichFanErr(h, nullptr); }, 0x4},
        {"3xxx fans KV3733 not swapped", k3xxx, "KV3733", true, {{6, 0x04}}, [](EBOX_HANDLE *h) { return h->WhichFanErr(h, nullptr); }, 0x1},
        {"3xxx supplies", k3xxx, "TM3733ps", true, {{4, 0x60}}, Status, 23},
        {"3xxx supplies of a unit that is off", k3xxx, "TM3733ps", false, {{4, 0x20}}, Status, 11},
        {"3826 button disabled", k3xxx, "KV935", true, {{5, 0x10}}, [](EBOX_HANDLE *h) { return h->IsPowerBtnDisabled(h); }, 1},
        {"3826 switch mode", k3xxx, "TM639", true, {{5, 0x20}}, [](EBOX_HANDLE *h) { return h->SwitchModeGet(h); }, 1},
        {"3826 switch mode clear", k3xxx, "KV735", true, {{5, 0x10}}, [](EBOX_HANDLE *h) { return h->SwitchModeGet(h); }, 0},
    };
    // clang-format on
    for (const QueryCase &c : cases) {
        vt::EboxChip *model = nullptr;
        EBOX_HANDLE *h = Chip(c.family, c.unique, "0", &model);
        model->SetPowered(c.powered);
        for (const auto &[pin, value] : c.pins)
            model->SetPin(pin, value);
        // The words are not compared here, just the decoded answer; the check for malformed
        // commands still covers the wire.
        EXPECT_EQ(c.op(h), c.result) << c.what;
        EXPECT_EQ(model->Malformed(), 0) << c.what;
        EXPECT_EQ(semctl(h->Semid, 0, GETVAL), 1) << c.what;
    }
}

// A fan counts as failed when one of the three samples shows it.
TEST_F(EboxWire, MultiFanVoteOverThreeSamples) {
    vt::EboxChip *model = nullptr;
    EBOX_HANDLE *h = Chip(k3xxx, "TM3733", "0", &model);
    // Each read takes the next value, so the fault appears in the middle sample alone and a vote
    // by majority would miss it.
    model->SetPinSequence(6, {0x00, 0x04, 0x00});
    EXPECT_EQ(h->WhichFanErr(h, nullptr), 0x4); // fan 0, reported as bit 2 on this model
    // There is one pause of 100 ms per sample, so a query that samples takes about 0.3 s in real
    // use. This is checked before the second unit adds its own pauses.
    EXPECT_EQ(vt::EboxPauses(), (std::vector<unsigned long>{100000, 100000, 100000}));
    EXPECT_EQ(model->Words(), (Words{0x300, 0x300, 0x300}));
    vt::EboxChip *kv = nullptr;
    EBOX_HANDLE *k = Chip(k3xxx, "KV935", "0", &kv);
    // Here the fault comes in the last sample, so sampling must not stop after two good ones. The
    // raw 0x04 shifted right by 2 is fan 0, and this model reports it unswapped.
    kv->SetPinSequence(1, {0x00, 0x00, 0x04});
    EXPECT_EQ(k->WhichFanErr(k, nullptr), 0x1);
}

TEST_F(EboxWire, Chip9705AddressesAndCrossedLines) {
    vt::EboxChip *model = nullptr;
    EBOX_HANDLE *h = Chip(k9705, "TM634", "0", &model);
    // The value 0xFF stands for a pin without an address. Pins 16 to 30 are usable, and pin 30
    // gives 14 << 10 = 0x3800.
    EXPECT_EQ(h->GpioAddrGet(h, 15), 0xFFu);
    EXPECT_EQ(h->GpioAddrGet(h, 31), 0xFFu);
    EXPECT_EQ(h->GpioAddrGet(h, 16), 0x0u);
    EXPECT_EQ(h->GpioAddrGet(h, 30), 0x3800u);
    model->SetPin(20, 0x01);
    unsigned value = 0;
    ASSERT_EQ(ebox_gpio_info_get(20, h, &value, 1), 1);
    EXPECT_EQ(value, 0x02u);
    // The crossing concerns the value alone; the command words are those of an ordinary read.
    EXPECT_EQ(model->Words(), R(20));
    vt::EboxChip *kv = nullptr;
    EBOX_HANDLE *k = Chip(k9705, "KV932", "0", &kv);
    kv->SetPin(20, 0x01);
    ASSERT_EQ(ebox_gpio_info_get(20, k, &value, 1), 1);
    // The same raw value on a KV932 comes back unchanged, so the swap depends on the model and not
    // on the chip.
    EXPECT_EQ(value, 0x01u);
}

TEST_F(EboxWire, Chip3xxxAddresses) {
    vt::EboxChip *model = nullptr;
    EBOX_HANDLE *h = Chip(k3xxx, "KV938", "0", &model);
    // Each address is the pin number shifted left by 7, for example 5 << 7 = 0x280.
    const unsigned expected[][2] = {{1, 0x80}, {3, 0x180}, {4, 0x200}, {5, 0x280}, {6, 0x300}};
    for (const auto &e : expected)
        EXPECT_EQ(h->GpioAddrGet(h, e[0]), e[1]);
    model->SetPin(4, 0x29);
    unsigned value = 0;
    ASSERT_EQ(ebox_gpio_info_get(4, h, &value, 0), 1);
    EXPECT_EQ(value, 0x29u);
    EXPECT_EQ(model->Words(), (Words{0x200}));
    // The error code is cleared first, so that the code read afterwards must come from the refused
    // pin 0 and not from an earlier call.
    VLIBCErrSet(0, "", 0);
    EXPECT_EQ(h->ReadGpio(h, 0, &value), 0);
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
}

struct NameCase {
    vt::ChipFamily family;
    const char *unique;
    const char *name;
};

// The name depends on the chip family as well as on the model. KV938 is a 3xxx unit and TM634 a
// 9705 unit in the tests above; asked through the other family, both give "Unknown" and not a null
// pointer.
TEST_F(EboxWire, DisplayNames) {
    // clang-format off
    const NameCase cases[] = {
        {k9705, "TM635", "Velstrom-TM635"},       {k9705, "TM3736ps", "Velstrom-TM3736ps"},
        {k9705, "KV3739LZ", "Velstrom-KV3739LZ"}, {k9705, "KV938", "Unknown"},
        {k3xxx, "TM6", "Velstrom-TM6"},           {k3xxx, "TM3733ps", "Velstrom-TM3733ps"},
        {k3xxx, "KV9", "Velstrom-KV9"},           {k3xxx, "TM634", "Unknown"},
    };
    // clang-format on
    for (const NameCase &c : cases) {
        vt::EboxChip *model = nullptr;
        EBOX_HANDLE *h = Chip(c.family, c.unique, "0", &model);
        EXPECT_STREQ(h->UniqueGet(h), c.name) << c.unique;
    }
}

// In its error-handling state a unit is not touched: each operation gives its fixed answer.
TEST_F(EboxWire, ErrorHandlingStateTouchesNothing) {
    for (vt::ChipFamily family : {k9705, k3xxx}) {
        vt::EboxChip *model = nullptr;
        EBOX_HANDLE *h = Chip(family, family == k9705 ? "TM3736ps" : "TM639", "0", &model, "yes");
        // Starts non-zero so that the 0 expected later proves that the call wrote it.
        int status = 7;
        VLIBCErrSet(0, "", 0);
        // The setters report success although nothing is sent, and the queries describe a healthy
        // unit: powered, at speed 6, with no failed fan. A caller therefore cannot tell from these
        // results that the unit was skipped.
        EXPECT_EQ(h->LedDiskStatusAllControl(h, 4), 1);
        EXPECT_EQ(h->FanControl(h, 5), 1);
        EXPECT_EQ(h->PowerControl(h, 0), 1);
        EXPECT_EQ(h->IsPowerOn(h, nullptr), 1);
        EXPECT_EQ(h->FanSpeedGet(h), 6);
        EXPECT_EQ(h->WhichFanErr(h, nullptr), 0);
        EXPECT_EQ(h->IsPowerBtnDisabled(h), 0);
        EXPECT_EQ(h->PowerBtnDisableSet(h, 1), 1);
        EXPECT_EQ(h->MaxDiskGet(h), -1);
        EXPECT_EQ(h->FanNumGet(h), -1);
        if (family == k9705) {
            // The supply count is 255 here and not a real number of supplies, so a caller must not
            // use it as a loop bound.
            EXPECT_EQ(h->RedundantPowerStatGet(h, &status), 255);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(h->DeepSleepLedCtl(h, 1), 0);
            EXPECT_EQ(h->LedDiskLight(h, 1), 0);
            EXPECT_EQ(h->SwitchModeGet(h), -2);
            EXPECT_EQ(VLIBCErrGet(), 0); // no error code for the 9705
        } else {
            EXPECT_EQ(h->SwitchModeGet(h), -2);
            EXPECT_EQ(VLIBCErrGet(), ERR_EXEC_FAILED);
        }
        // Covers the whole series of calls above, reads included, since a read would leave its
        // command word here too.
        EXPECT_TRUE(model->Words().empty());
    }
}

// A 3xxx unit that is off cannot assemble its word: every setter fails after releasing the
// host's semaphore.
TEST_F(EboxWire, Chip3xxxSettersOnAUnitThatIsOff) {
    vt::EboxChip *model = nullptr;
    EBOX_HANDLE *h = Chip(k3xxx, "KV935", "0", &model);
    model->SetPowered(false);
    EXPECT_EQ(h->LedDiskStatusAllControl(h, 4), 0);
    EXPECT_EQ(h->FanControl(h, 1), 0);
    EXPECT_EQ(h->LedRaidReadyControl(h, 1), 0);
    // A unit without the buzzer operation has a null pointer in its handle, so callers have to
    // test the pointer before the call.
    EXPECT_EQ(h->PsuBuzzerMute == nullptr, true);
    // One 0x180 for each of the three setters: each gives up after its first failed read, that of
    // pin 3, and no output word follows. Writing a partly assembled word would clear the outputs
    // it could not read.
    EXPECT_EQ(model->Words(), (Words{0x180, 0x180, 0x180}));
    EXPECT_EQ(semctl(h->Semid, 0, GETVAL), 1);
}

TEST_F(EboxWire, RejectedValuesAreLogged) {
    vt::EboxChip *model = nullptr;
    EBOX_HANDLE *h = Chip(k3xxx, "KV938", "0", &model);
    // The values lie outside what each setter accepts: fan speed 0, RAID pattern 7 and LED status
    // 1. Each must return 0 and leave its own message in the log.
    EXPECT_EQ(h->FanControl(h, 0), 0);
    EXPECT_EQ(h->LedRaidReadyControl(h, 7), 0);
    EXPECT_EQ(h->LedDiskStatusAllControl(h, 1), 0);
    EXPECT_TRUE(vt::SyslogContains("ebox/ebox_3xxx.cpp:"));
    EXPECT_TRUE(vt::SyslogContains("Unsupport fan control"));
    EXPECT_TRUE(vt::SyslogContains("Unsupport raid ready led control"));
    EXPECT_TRUE(vt::SyslogContains("Unsupport disk status led control"));
}

// A GPIO file that refuses the command or answers short or with garbage fails the read with
// ERR_EXEC_FAILED, and a change built on it writes nothing.
TEST_F(EboxWire, GpioFileFaults) {
    for (vt::ChipFamily family : {k9705, k3xxx}) {
        vt::EboxChip *model = nullptr;
        EBOX_HANDLE *h = Chip(family, family == k9705 ? "KV932" : "KV938", "0", &model);
        // These are the pins that carry the power state on each family, so the same fault also
        // reaches IsPowerOn further down.
        const unsigned pin = family == k9705 ? 18 : 4;
        unsigned value = 0;
        for (auto answer : {vt::EboxChip::Answer::kEmpty, vt::EboxChip::Answer::kGarbage}) {
            model->SetAnswer(answer);
            VLIBCErrSet(0, "", 0);
            EXPECT_EQ(h->ReadGpio(h, pin, &value), 0);
            EXPECT_EQ(VLIBCErrGet(), ERR_EXEC_FAILED);
            // Drops the words of the direct read, so that the loop below looks at the setter's
            // words alone.
            model->ClearWords();
            EXPECT_EQ(h->LedDiskStatusAllControl(h, 4), 0);
            // A write is recognised by its bits. On the 9705 it is the strobe word with 0x200 high
            // and 0x100 low, such as 0x604. On the 3xxx a read carries the pin number in the bits
            // 0x380, so a word with none of them set, such as 0x1F, would be an output.
            for (unsigned w : model->Words())
                EXPECT_TRUE(family == k9705 ? (w & 0x300) != 0x200 : (w & 0x380) != 0) << w;
        }
        model->SetAnswer(vt::EboxChip::Answer::kValue);
        // A read begins by writing its command to the same file, so refusing writes makes reads
        // fail as well.
        model->FailWrites(true);
        VLIBCErrSet(0, "", 0);
        EXPECT_EQ(h->ReadGpio(h, pin, &value), 0);
        EXPECT_EQ(VLIBCErrGet(), ERR_EXEC_FAILED);
        EXPECT_EQ(h->WriteGpio(h, 0x1000), 0);
        // An unreadable state gives -1, which is neither on (1) nor off (0); a caller that tests
        // just for non-zero would take it for on.
        EXPECT_EQ(h->IsPowerOn(h, nullptr), -1);
        EXPECT_EQ(semctl(h->Semid, 0, GETVAL), 1);
    }
}

} // namespace

namespace {

// The pause function receives nothing but the duration, so the semaphore to look at reaches it
// through this variable.
int gHeldSem = -1;
std::vector<int> gSemDuringPause;

void PauseSeeingTheSemaphore(unsigned long microseconds) {
    // The pause is still recorded, so a test that installs this function can also check the
    // durations.
    vt::EboxRecordPause(microseconds);
    gSemDuringPause.push_back(semctl(gHeldSem, 0, GETVAL));
}

// Another process cannot come between the press and the release, nor between the buzzer's
// pulses: the host's semaphore is held across every pause.
TEST_F(EboxWire, PausesHoldTheHostSemaphore) {
    velshw::ebox::SetPause(PauseSeeingTheSemaphore);
    for (vt::ChipFamily family : {k9705, k3xxx}) {
        gSemDuringPause.clear();
        vt::EboxChip *model = nullptr;
        EBOX_HANDLE *h = Chip(family, family == k9705 ? "TM3736ps" : "TM3733ps", "0", &model);
        // Has to be set before the first operation that pauses, or the function would query the
        // semaphore of the previous unit.
        gHeldSem = h->Semid;
        EXPECT_EQ(h->PowerControl(h, 0), 1);
        model->SetPowered(true);
        EXPECT_EQ(h->PsuBuzzerMute(h), 1);
        // One pause belongs to the power button and two to the buzzer's three writes. The value 0
        // in each shows that the semaphore was taken at that moment.
        EXPECT_EQ(gSemDuringPause, (std::vector<int>{0, 0, 0})) << int(family);
        EXPECT_EQ(semctl(h->Semid, 0, GETVAL), 1);
    }
}

TEST_F(EboxWire, FailedPressSkipsHoldAndRelease) {
    for (vt::ChipFamily family : {k9705, k3xxx}) {
        vt::EboxPauses().clear();
        vt::EboxChip *model = nullptr;
        EBOX_HANDLE *h = Chip(family, family == k9705 ? "KV932" : "KV938", "0", &model);
        // Reads still answer; only the press is refused.
        const unsigned pressWord = family == k9705 ? 0x1310 : 0x40;
        model->ClearWords();
        EXPECT_EQ(h->PowerControl(h, 0), 1);
        const Words words = model->Words();
        ASSERT_NE(std::find(words.begin(), words.end(), pressWord), words.end());
        // The first run switched the unit off. Without this, the second call would return 0 simply
        // because the unit was already off.
        model->SetPowered(true);
        model->FailWrites(true);
        vt::EboxPauses().clear();
        EXPECT_EQ(h->PowerControl(h, 0), 0);
        EXPECT_TRUE(vt::EboxPauses().empty());
        EXPECT_TRUE(model->Powered());
        EXPECT_EQ(semctl(h->Semid, 0, GETVAL), 1);
    }
}

// The 9705 reads its power state three times and believes the last read.
TEST_F(EboxWire, Chip9705PowerStateLastReadDecides) {
    vt::EboxChip *model = nullptr;
    EBOX_HANDLE *h = Chip(k9705, "KV3739", "0", &model);
    model->SetPowered(false);
    // Bit 0x20 of pin 18 means powered. Two of the three reads say on and the expected answer is
    // off, so this is no majority vote.
    model->SetPinSequence(18, {0x20, 0x20, 0x00});
    EXPECT_EQ(h->IsPowerOn(h, nullptr), 0);
    model->SetPinSequence(18, {0x00, 0x00, 0x20});
    EXPECT_EQ(h->IsPowerOn(h, nullptr), 1);
    // Two questions make six reads: reading does not stop early when the first two samples agree.
    EXPECT_EQ(model->Words(), Cat({R(18), R(18), R(18), R(18), R(18), R(18)}));
}

TEST_F(EboxWire, Chip3xxxSingleFanSamples) {
    vt::EboxChip *model = nullptr;
    EBOX_HANDLE *h = Chip(k3xxx, "KV938", "0", &model);
    // With inputs passed in, the query decodes them instead of reading pin 4. Bit 0 is the fan
    // fault and bit 1 says that the unit is off.
    unsigned inputs = 0x1;
    EXPECT_EQ(h->WhichFanErr(h, &inputs), 1);
    EXPECT_TRUE(model->Words().empty());
    inputs = 0x3; // fault bit of a unit that is off
    EXPECT_EQ(h->WhichFanErr(h, &inputs), 0);
    // These are the pauses of the two calls above taken together.
    EXPECT_EQ(vt::EboxPauses(), (std::vector<unsigned long>{100000, 100000, 100000}));
    // The fault shows in the third sample alone and still counts, as it does for units with
    // several fans.
    model->SetPinSequence(4, {0x00, 0x00, 0x01});
    EXPECT_EQ(h->WhichFanErr(h, nullptr), 1);
    model->FailWrites(true);
    // A failed read gives -1, so it cannot pass for "no fan failed" (0).
    EXPECT_EQ(h->WhichFanErr(h, nullptr), -1);
}

} // namespace

namespace {

struct CodeCase {
    const char *what;
    std::function<int(EBOX_HANDLE *)> op; // on a copy of a full 9705 handle it may change
    int result, code;
};

// The 9705's error codes: a missing operation it needs, an unusable pin address, a bad value.
TEST_F(EboxWire, Chip9705ErrorCodes) {
    vt::EboxChip *model = nullptr;
    // A model with redundant supplies is used because one of the cases calls
    // RedundantPowerStatGet.
    EBOX_HANDLE *full = Chip(k9705, "TM3736ps", "0", &model);
    // clang-format off
    const CodeCase cases[] = {
        {"power without IsPowerOn", [](EBOX_HANDLE *h) { h->IsPowerOn = nullptr; return h->PowerControl(h, 1); }, 0, 0x2D00},
        {"fans without FanNumGet", [](EBOX_HANDLE *h) { h->FanNumGet = nullptr; return h->WhichFanErr(h, nullptr); }, -1, 0x2D00},
        {"speed without WhichFanErr", [](EBOX_HANDLE *h) { h->WhichFanErr = nullptr; return h->FanSpeedGet(h); }, 1, 0x2D00},
        {"led without GpioAddrGet", [](EBOX_HANDLE *h) { h->GpioAddrGet = nullptr; return h->LedDiskStatusAllControl(h, 4); }, 0, 0x2D00},
        {"button without IsPowerBtnDisabled", [](EBOX_HANDLE *h) { h->IsPowerBtnDisabled = nullptr; return h->PowerBtnDisableSet(h, 1); }, 0, 0x2D00},
        {"pin without address", [](EBOX_HANDLE *h) { h->GpioAddrGet = [](EBOX_HANDLE *, unsigned) { return 0xFFu; }; return h->FanControl(h, 5); }, 0, ERR_EXEC_FAILED},
        {"status 2", [](EBOX_HANDLE *h) { return h->LedDiskStatusAllControl(h, 2); }, 0, ERR_BAD_PARAMETERS},
        {"null handle", [](EBOX_HANDLE *) { return ebox_9705_fan_control(nullptr, 5); }, 0, ERR_BAD_PARAMETERS},
        {"null status", [](EBOX_HANDLE *h) { return h->RedundantPowerStatGet(h, nullptr); }, -1, ERR_BAD_PARAMETERS},
    };
    // clang-format on
    for (const CodeCase &c : cases) {
        EBOX_HANDLE copy = *full;
        model->ClearWords();
        VLIBCErrSet(0, "", 0);
        EXPECT_EQ(c.op(&copy), c.result) << c.what;
        EXPECT_EQ(VLIBCErrGet(), c.code) << c.what;
        // A missing operation may be noticed after some reads have gone out, so code 0x2D00 is
        // exempt. Bad values, null arguments and a pin address of 0xFF have to be refused before
        // anything is sent.
        EXPECT_TRUE(model->Words().empty() || c.code == 0x2D00) << c.what;
    }
    VLIBCErrSet(0, "", 0);
    // A null handle still yields a printable name; the error code is what tells the caller about
    // the bad argument.
    EXPECT_STREQ(ebox_9705_unique_get(nullptr), "Unknown");
    EXPECT_EQ(VLIBCErrGet(), ERR_BAD_PARAMETERS);
    EBOX_HANDLE lost = *full;
    // The path points to a host that does not exist while the rest of the handle stays valid. The
    // call then fails, which shows that the name depends on the info file being readable at the
    // time of the call.
    snprintf(lost.szInfoPath, sizeof(lost.szInfoPath), "/sys/class/scsi_host/gone/vels_pm_info");
    EXPECT_STREQ(ebox_9705_unique_get(&lost), "Unknown");
    EXPECT_EQ(VLIBCErrGet(), ERR_EXEC_FAILED);
}

} // namespace
