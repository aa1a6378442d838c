// Chip family 9705: every pin access is a strobed command (idle, then a read or write strobe,
// then idle again) on the pins 16 to 30, whose address is the pin number minus 16 in bits
// 10-13 of the command word; the data bits are 0-7.
//
//   pin 17: disk status LEDs 0-4, bit 5 PSU buzzer mute pulse, bit 6 disk lights off, bit 7
//           deep-sleep LED
//   pin 18: (read only) fan i failed at bit i, bit 5 powered on, bits 6-7 supplies flagged
//   pin 19: (read only) bit 0 the switch mode
//   pin 20: bits 0-1 fan speed code, bits 2-3 RAID-ready patterns, bit 4 power-button press,
//           bit 5 power button disabled
#include <velshw/ebox_ops.h>
#include <vlibc/error.h>

#include "ebox/velshw_ebox_internal.h"

using namespace velshw::ebox;

namespace {

constexpr unsigned kNoPin = 0xFF;
// Strobe bits 8 and 9: both set is idle; 8 alone selects a read, 9 alone performs a write.
constexpr unsigned kBit8 = 0x100;
constexpr unsigned kBit9 = 0x200;
constexpr unsigned kIdle = kBit8 | kBit9;

constexpr unsigned kPinLeds = 17;
constexpr unsigned kPinStatus = 18;
constexpr unsigned kPinSwitch = 19;
constexpr unsigned kPinControl = 20;

constexpr unsigned kPowerPress = 0x10;        // pin 20 bit 4
constexpr unsigned kBuzzerPulse = 0x20;       // pin 17 bit 5
constexpr unsigned long kHoldOnUs = 5000;     // press to switch on
constexpr unsigned long kHoldOffUs = 7000000; // press to switch off
constexpr unsigned long kPulseGapUs = 10;

unsigned SwapBits(unsigned v, unsigned a, unsigned b) {
    const unsigned bitA = (v >> a) & 1U, bitB = (v >> b) & 1U;
    if (bitA == bitB)
        return v;
    return v ^ ((1U << a) | (1U << b));
}

// Whether the handle's model (by its display name) has trait.
bool ModelHas(EBOX_HANDLE *h, ModelTrait trait) {
    return ModelFind(ebox_9705_unique_get(h), ModelKey::Name, ModelMatch::Whole, Chip::k9705,
                     trait) != nullptr;
}

bool Write(EBOX_HANDLE *h, unsigned word) {
    if (ebox_gpio_cmd_write(h, word))
        return true;
    VLIBC_ERR_SET(ERR_EXEC_FAILED);
    return false;
}

// The command address of pin, or 0 with the error set (the handle lacks GpioAddrGet, or the
// pin has none).
unsigned AddressOf(EBOX_HANDLE *h, unsigned pin) {
    if (h->GpioAddrGet == nullptr) {
        VLIBC_ERR_SET(kErrNoOperation);
        return 0;
    }
    const unsigned a = h->GpioAddrGet(h, pin);
    if (a == kNoPin) {
        VLIBC_ERR_SET(ERR_EXEC_FAILED);
        return 0;
    }
    return a;
}

int Take(EBOX_HANDLE *h) {
    if (h->Wait != nullptr && !h->Wait(h)) {
        VLIBC_ERR_SET(ERR_EXEC_FAILED);
        return 0;
    }
    return 1;
}

void Release(EBOX_HANDLE *h) {
    if (h->Signal != nullptr && !h->Signal(h))
        VLIBC_ERR_SET(ERR_EXEC_FAILED);
}

// One locked read-modify-write of pin: the value read, less clear, with set and the pin's
// address.
int Change(EBOX_HANDLE *h, unsigned pin, unsigned address, unsigned clear, unsigned set) {
    if (!Take(h))
        return 0;
    unsigned value = 0;
    int result = 0;
    if (ebox_gpio_info_get(pin, h, &value, 0))
        result = ebox_gpio_info_set(0, h, (value & ~clear) | set | address, 0);
    Release(h);
    return result;
}

// A locked read of pin: 1, or 0 with the error set.
int Query(EBOX_HANDLE *h, unsigned pin, unsigned *value) {
    if (ebox_gpio_info_get(pin, h, value, 1))
        return 1;
    VLIBC_ERR_SET(ERR_EXEC_FAILED);
    return 0;
}

// The opening of every setter: 1 to go on; otherwise *result holds the answer. failCode is
// set when ErrorProcessGet fails (0: none).
bool SetterMayGo(EBOX_HANDLE *h, int inErrorValue, int failCode, int *result) {
    if (h == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        *result = 0;
        return false;
    }
    switch (StateOf(h)) {
    case UnitState::Failed:
        if (failCode != 0)
            VLIBC_ERR_SET(failCode);
        *result = 0;
        return false;
    case UnitState::InError:
        *result = inErrorValue;
        return false;
    case UnitState::Ready:
        break;
    }
    return true;
}

} // namespace

extern "C" unsigned ebox_9705_gpio_addr_get(EBOX_HANDLE * /*h*/, unsigned pin) {
    const unsigned offset = pin - 16;
    return offset > 14 ? kNoPin : offset << 10;
}

extern "C" const char *ebox_9705_unique_get(EBOX_HANDLE *h) {
    if (h == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return "Unknown";
    }
    char unique[32] = {};
    if (!InfoRead(h, "Unique", unique, sizeof(unique), 32)) {
        VLIBC_ERR_SET(ERR_EXEC_FAILED);
        return "Unknown";
    }
    const Model *m = ModelFind(unique, ModelKey::Unique, ModelMatch::Whole, Chip::k9705);
    return m != nullptr ? m->name : "Unknown";
}

extern "C" int ebox_9705_read_gpio(EBOX_HANDLE *h, unsigned pin, unsigned *value) {
    if (h == nullptr || value == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    const unsigned a = h->GpioAddrGet != nullptr ? h->GpioAddrGet(h, pin) : pin;
    if (!Write(h, a | kIdle) || !Write(h, (a & ~kBit9) | kBit8))
        return 0;
    if (!GpioValueRead(h, value)) {
        VLIBC_ERR_SET(ERR_EXEC_FAILED);
        return 0;
    }
    // These models have the two fan-speed lines of pin 20 crossed.
    if (pin == kPinControl && ModelHas(h, kTraitFanLinesCrossed))
        *value = SwapBits(*value, 0, 1);
    return Write(h, a | kIdle) ? 1 : 0;
}

extern "C" int ebox_9705_write_gpio(EBOX_HANDLE *h, unsigned word) {
    if (h == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    const unsigned control = h->GpioAddrGet != nullptr ? h->GpioAddrGet(h, kPinControl) : 0;
    unsigned v = word | kIdle;
    // This model has the two RAID-ready lines crossed.
    if ((control & word) != 0 && ModelHas(h, kTraitRaidLinesCrossed))
        v = SwapBits(v, 2, 3);
    return Write(h, v) && Write(h, v & ~kBit8) && Write(h, v) ? 1 : 0;
}

extern "C" int ebox_9705_led_disk_status_control(EBOX_HANDLE *h, int status, unsigned index) {
    if (index > 4) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    int result;
    if (!SetterMayGo(h, 1, kErrNoOperation, &result))
        return result;
    const unsigned address = AddressOf(h, kPinLeds);
    if (address == 0)
        return 0;
    if (status != EBOX_DISK_STATUS_ON && status != EBOX_DISK_STATUS_OFF) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    const unsigned bit = 1U << index;
    return Change(h, kPinLeds, address, bit, status == EBOX_DISK_STATUS_ON ? bit : 0);
}

extern "C" int ebox_9705_led_disk_status_all_control(EBOX_HANDLE *h, int status) {
    int result;
    if (!SetterMayGo(h, 1, 0, &result))
        return result;
    const unsigned address = AddressOf(h, kPinLeds);
    if (address == 0)
        return 0;
    if (status != EBOX_DISK_STATUS_ON && status != EBOX_DISK_STATUS_OFF) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    return Change(h, kPinLeds, address, 0x1F, status == EBOX_DISK_STATUS_ON ? 0x1F : 0);
}

extern "C" int ebox_9705_deep_sleep_led_ctl(EBOX_HANDLE *h, int on) {
    int result;
    if (!SetterMayGo(h, 0, ERR_EXEC_FAILED, &result))
        return result;
    const unsigned address = AddressOf(h, kPinLeds);
    if (address == 0)
        return 0;
    return Change(h, kPinLeds, address, 0x80, on ? 0x80 : 0);
}

extern "C" int ebox_9705_led_disk_light(EBOX_HANDLE *h, int on) {
    int result;
    if (!SetterMayGo(h, 0, ERR_EXEC_FAILED, &result))
        return result;
    const unsigned address = AddressOf(h, kPinLeds);
    if (address == 0)
        return 0;
    return Change(h, kPinLeds, address, 0x40, on ? 0 : 0x40);
}

extern "C" int ebox_9705_fan_control(EBOX_HANDLE *h, int speed) {
    int result;
    if (!SetterMayGo(h, 1, ERR_EXEC_FAILED, &result))
        return result;
    const unsigned address = AddressOf(h, kPinControl);
    if (address == 0)
        return 0;
    unsigned code;
    if (speed == EBOX_FAN_STOP)
        code = 3;
    else if (speed >= 2 && speed <= 4)
        code = 2;
    else if (speed == EBOX_FAN_MIDDLE)
        code = 1;
    else if (speed >= 6 && speed <= 9)
        code = 0;
    else {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    return Change(h, kPinControl, address, 0x03 | kPowerPress, code);
}

extern "C" int ebox_9705_led_raid_ready_control(EBOX_HANDLE *h, int mode) {
    int result;
    if (!SetterMayGo(h, 1, ERR_EXEC_FAILED, &result))
        return result;
    const unsigned address = AddressOf(h, kPinControl);
    if (address == 0)
        return 0;
    unsigned bits;
    switch (mode) {
    case 0:
        bits = 0;
        break;
    case 1:
        bits = 0x04;
        break;
    case 2:
        bits = 0x08;
        break;
    case 5:
        bits = 0x0C;
        break;
    default:
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    return Change(h, kPinControl, address, 0x0C | kPowerPress, bits);
}

extern "C" int ebox_9705_power_btn_disable_set(EBOX_HANDLE *h, int disable) {
    int result;
    if (!SetterMayGo(h, 1, ERR_EXEC_FAILED, &result))
        return result;
    const unsigned address = AddressOf(h, kPinControl);
    if (address == 0)
        return 0;
    if (disable != 0 && disable != 1) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    if (h->IsPowerBtnDisabled == nullptr) {
        VLIBC_ERR_SET(kErrNoOperation);
        return 0;
    }
    const int current = h->IsPowerBtnDisabled(h);
    if (current == -1) {
        VLIBC_ERR_SET(ERR_EXEC_FAILED);
        return 0;
    }
    if (current == disable)
        return 1;
    return Change(h, kPinControl, address, 0x20 | kPowerPress, static_cast<unsigned>(disable) << 5);
}

extern "C" int ebox_9705_psu_buzzer_mute(EBOX_HANDLE *h) {
    int result;
    if (!SetterMayGo(h, 1, ERR_EXEC_FAILED, &result))
        return result;
    if (!Take(h))
        return 0;
    unsigned value = 0;
    result = 0;
    if (ebox_gpio_info_get(kPinLeds, h, &value, 0)) {
        const unsigned v = (value & ~kBuzzerPulse) | 0x400;
        result = ebox_gpio_info_set(0, h, v, 0) &&
                 (Pause(kPulseGapUs), ebox_gpio_info_set(0, h, v | kBuzzerPulse, 0)) &&
                 (Pause(kPulseGapUs), ebox_gpio_info_set(0, h, v, 0));
    }
    Release(h);
    return result;
}

extern "C" int ebox_9705_power_control(EBOX_HANDLE *h, int on) {
    int result;
    if (!SetterMayGo(h, 1, ERR_EXEC_FAILED, &result))
        return result;
    if (h->IsPowerOn == nullptr) {
        VLIBC_ERR_SET(kErrNoOperation);
        return 0;
    }
    // Any non-zero asks for on: a press toggles, so comparing the raw value could switch a
    // unit that is on off.
    const int wanted = on != 0 ? 1 : 0;
    const int current = h->IsPowerOn(h, nullptr);
    if (current == -1) {
        VLIBC_ERR_SET(ERR_EXEC_FAILED);
        return 0;
    }
    if (current == wanted)
        return 0;
    const unsigned address = AddressOf(h, kPinControl);
    if (address == 0)
        return 0;
    if (!Take(h))
        return 0;
    result = 0;
    if (ebox_gpio_info_set(0, h, address | kPowerPress, 0)) {
        Pause(wanted ? kHoldOnUs : kHoldOffUs);
        result = ebox_gpio_info_set(0, h, address, 0);
    }
    Release(h);
    return result;
}

extern "C" int ebox_9705_is_power_on(EBOX_HANDLE *h, unsigned * /*inputs*/) {
    if (h == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    int result = -1;
    // The chip's answer settles over a few reads; the last one counts.
    for (int pass = 0; pass < 3; ++pass) {
        switch (StateOf(h)) {
        case UnitState::Failed:
            VLIBC_ERR_SET(ERR_EXEC_FAILED);
            result = -1;
            continue;
        case UnitState::InError:
            result = 1;
            continue;
        case UnitState::Ready:
            break;
        }
        unsigned value = 0;
        result = Query(h, kPinStatus, &value) ? int((value >> 5) & 1U) : -1;
    }
    return result;
}

extern "C" int ebox_9705_which_fan_err(EBOX_HANDLE *h, unsigned * /*inputs*/) {
    if (h == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    switch (StateOf(h)) {
    case UnitState::Failed:
        return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
    case UnitState::InError:
        return 0;
    case UnitState::Ready:
        break;
    }
    if (h->IsPowerOn == nullptr)
        return VLIBC_ERR_FAIL(kErrNoOperation);
    if (h->IsPowerOn(h, nullptr) != 1)
        return 0;
    if (h->FanNumGet == nullptr)
        return VLIBC_ERR_FAIL(kErrNoOperation);
    const int fans = h->FanNumGet(h);
    if (fans <= 0)
        return fans;
    unsigned value = 0;
    if (!Query(h, kPinStatus, &value))
        return -1;
    return static_cast<int>(value & ((1U << (fans < 8 ? fans : 8)) - 1));
}

extern "C" int ebox_9705_fanspeed_get(EBOX_HANDLE *h) {
    if (h == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return EBOX_FAN_STOP;
    }
    switch (StateOf(h)) {
    case UnitState::Failed:
        VLIBC_ERR_SET(ERR_EXEC_FAILED);
        return EBOX_FAN_STOP;
    case UnitState::InError:
        return EBOX_FAN_HIGH;
    case UnitState::Ready:
        break;
    }
    if (h->IsPowerOn == nullptr || h->WhichFanErr == nullptr) {
        VLIBC_ERR_SET(kErrNoOperation);
        return EBOX_FAN_STOP;
    }
    if (h->IsPowerOn(h, nullptr) != 1 || h->WhichFanErr(h, nullptr) != 0)
        return EBOX_FAN_STOP;
    unsigned value = 0;
    if (!Query(h, kPinControl, &value))
        return EBOX_FAN_STOP;
    static const int kLevel[] = {EBOX_FAN_HIGH, EBOX_FAN_MIDDLE, EBOX_FAN_LOW, EBOX_FAN_STOP};
    return kLevel[value & 3U];
}

extern "C" int ebox_9705_redandant_power_stat_get(EBOX_HANDLE *h, int *status) {
    if (h == nullptr || status == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    *status = 0;
    switch (StateOf(h)) {
    case UnitState::Failed:
        return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
    case UnitState::InError:
        return 255;
    case UnitState::Ready:
        break;
    }
    if (h->IsPowerOn == nullptr)
        return VLIBC_ERR_FAIL(kErrNoOperation);
    const int power = h->IsPowerOn(h, nullptr);
    if (power != 1)
        return power;
    unsigned value = 0;
    if (!Query(h, kPinStatus, &value))
        return -1;
    int count = 0;
    if (value & 0x40U) {
        *status |= 1;
        ++count;
    }
    if (value & 0x80U) {
        *status |= 2;
        ++count;
    }
    return count;
}

extern "C" int ebox_9705_is_powerbtn_disabled(EBOX_HANDLE *h) {
    if (h == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    switch (StateOf(h)) {
    case UnitState::Failed:
        return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
    case UnitState::InError:
        return 0;
    case UnitState::Ready:
        break;
    }
    unsigned value = 0;
    return Query(h, kPinControl, &value) ? int((value >> 5) & 1U) : -1;
}

extern "C" int ebox_9705_switch_mode_get(EBOX_HANDLE *h) {
    if (h == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    switch (StateOf(h)) {
    case UnitState::Failed:
        return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
    case UnitState::InError:
        return -2;
    case UnitState::Ready:
        break;
    }
    unsigned value = 0;
    return Query(h, kPinSwitch, &value) ? int(value & 1U) : -1;
}
