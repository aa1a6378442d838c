// Chip family 3xxx (3726 and 3826 chips): a pin is read by writing its address (the pin
// number shifted left by 7) and reading the answer; the outputs are one word, written whole,
// that every change first assembles from the status pins:
//
//   bits 0-4 disk status LEDs, bits 5 and 10 fan speed, bit 6 power-button press, bits 11-12
//   RAID-ready patterns, bit 13 PSU buzzer mute pulse, bit 15 power button disabled (3826)
//
// Status pins: bit 1 of pins 1, 3, 4 and 6 is set while the unit is off; pin 4 bit 0 fan fault
// (single fan), bit 3 low speed, bits 5-6 supplies flagged; pin 5 bit 4 power button disabled,
// bit 5 switch mode; pins 1 and 6 fan i failed at bit i + 2 (several fans).
#include <velshw/ebox_ops.h>
#include <vlibc/error.h>
#include <vlibc/owners.hpp>

#include <cstdlib>

#include "ebox/velshw_ebox_internal.h"
#include "velshw_log.h"

using namespace velshw::ebox;

namespace {

constexpr unsigned kPinFans = 1;
constexpr unsigned kPinInputs = 3;
constexpr unsigned kPinStatus = 4;
constexpr unsigned kPinButton = 5;
constexpr unsigned kPinChained = 6;

constexpr unsigned kDiskLeds = 0x1F;
constexpr unsigned kFanBit5 = 1U << 5;
constexpr unsigned kFanBit10 = 1U << 10;
constexpr unsigned kPowerPress = 0x40;
constexpr unsigned kRaid1 = 1U << 11;
constexpr unsigned kRaid2 = 1U << 12;
constexpr unsigned kBuzzerPulse = 1U << 13;
constexpr unsigned kButtonDisabled = 1U << 15;

constexpr unsigned long kHoldOnUs = 5000;
constexpr unsigned long kHoldOffUs = 7000000;
constexpr unsigned long kPulseGapUs = 10;
constexpr unsigned long kSampleGapUs = 100000;

// The opening of every operation that reads or changes pins: true to go on; otherwise
// *result holds the answer.
bool MayGo(EBOX_HANDLE *h, int failValue, int inErrorValue, int *result) {
    if (h == nullptr) {
        *result = failValue;
        return false;
    }
    switch (StateOf(h)) {
    case UnitState::Failed:
        *result = failValue;
        return false;
    case UnitState::InError:
        *result = inErrorValue;
        return false;
    case UnitState::Ready:
        break;
    }
    return true;
}

// IsPowerOn of value (a status pin's reading), logging when the handle lacks it: -2 then.
int PowerOf(EBOX_HANDLE *h, unsigned *value) {
    if (h->IsPowerOn == nullptr) {
        VELSHW_LOG_ERR("IsPowerOn is not implemented");
        return -2;
    }
    return h->IsPowerOn(h, value);
}

// One locked change of the output word: assemble it, keep what clear does not cover, add
// set, write it.
int Change(EBOX_HANDLE *h, unsigned clear, unsigned set) {
    if (h->Wait != nullptr && !h->Wait(h)) {
        VELSHW_LOG_ERR("Wait fail");
        return 0;
    }
    unsigned word = 0;
    int result = 0;
    if (ebox_3xxx_all_input_info_get(h, &word))
        result = ebox_gpio_info_set(0, h, (word & ~clear) | set, 0);
    if (h->Signal != nullptr && !h->Signal(h))
        VELSHW_LOG_ERR("Signal fail");
    return result;
}

unsigned SwapBits(unsigned v, unsigned a, unsigned b) {
    const unsigned bitA = (v >> a) & 1U, bitB = (v >> b) & 1U;
    return bitA == bitB ? v : v ^ ((1U << a) | (1U << b));
}

} // namespace

extern "C" unsigned ebox_3xxx_gpio_addr_get(EBOX_HANDLE * /*h*/, unsigned pin) {
    return pin << 7;
}

extern "C" const char *ebox_3xxx_unique_get(EBOX_HANDLE *h) {
    char unique[32] = {};
    if (h == nullptr || !InfoRead(h, "Unique", unique, sizeof(unique), 32))
        return "Unknown";
    const Model *m = ModelFind(unique, ModelKey::Unique, ModelMatch::Whole, Chip::k3xxx);
    return m != nullptr ? m->name : "Unknown";
}

extern "C" int ebox_3xxx_read_gpio(EBOX_HANDLE *h, unsigned pin, unsigned *value) {
    if (pin == 0 || value == nullptr || h == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    const unsigned a = h->GpioAddrGet != nullptr ? h->GpioAddrGet(h, pin) : pin;
    if (!ebox_gpio_cmd_write(h, a) || !GpioValueRead(h, value)) {
        VLIBC_ERR_SET(ERR_EXEC_FAILED);
        return 0;
    }
    return 1;
}

extern "C" int ebox_3xxx_write_gpio(EBOX_HANDLE *h, unsigned word) {
    if (h == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    const unsigned v = h->GpioValueMap != nullptr ? h->GpioValueMap(h, word) : word;
    const unsigned address = h->GpioAddrGet != nullptr ? h->GpioAddrGet(h, 0) : 0;
    if (!ebox_gpio_cmd_write(h, v | address)) {
        VLIBC_ERR_SET(ERR_EXEC_FAILED);
        return 0;
    }
    return 1;
}

extern "C" int ebox_3xxx_all_input_info_get(EBOX_HANDLE *h, unsigned *word) {
    if (h == nullptr || word == nullptr)
        return 0;
    *word = 0;
    char unique[32] = {}, emid[32] = {};
    if (!InfoRead(h, "Unique", unique, sizeof(unique), 32) ||
        !InfoRead(h, "EMID", emid, sizeof(emid), 32))
        return 0;
    // A chained unit of these models reports its disk LEDs on pin 6.
    unsigned first = kPinInputs;
    if (ModelFind(unique, ModelKey::Unique, ModelMatch::Leading, Chip::k3xxx, kTraitPin6) !=
            nullptr &&
        !LeadingPartOf(emid, "0"))
        first = kPinChained;
    unsigned value = 0;
    if (!ebox_gpio_info_get(first, h, &value, 0) || PowerOf(h, &value) != 1)
        return 0;
    *word |= value >> 2;
    if (!ebox_gpio_info_get(kPinStatus, h, &value, 0))
        return 0;
    *word |= ((value >> 3) & 1U) << 5 | ((value >> 4) & 1U) << 10;
    if (!ebox_gpio_info_get(kPinButton, h, &value, 0))
        return 0;
    *word |= ((value >> 2) & 3U) << 11 | ((value >> 4) & 1U) << 15;
    return 1;
}

extern "C" int ebox_3xxx_is_power_on(EBOX_HANDLE *h, unsigned *inputs) {
    int result;
    if (!MayGo(h, -1, 1, &result))
        return result;
    unsigned value = 0;
    if (inputs != nullptr)
        value = *inputs;
    else if (!ebox_gpio_info_get(kPinStatus, h, &value, 1))
        return -1;
    return (value & 0x2U) == 0 ? 1 : 0;
}

extern "C" int ebox_3xxx_led_disk_status_control(EBOX_HANDLE *h, int status, unsigned index) {
    int result;
    if (!MayGo(h, 0, 1, &result))
        return result;
    if (h->MaxDiskGet == nullptr) {
        VELSHW_LOG_ERR("MaxDiskGet is not implemented");
        return 0;
    }
    const int disks = h->MaxDiskGet(h);
    if (disks <= 0 || index >= static_cast<unsigned>(disks))
        return 0;
    if (status != EBOX_DISK_STATUS_ON && status != EBOX_DISK_STATUS_OFF) {
        VELSHW_LOG_ERR("Unsupport disk status led control");
        return 0;
    }
    const unsigned bit = 1U << index;
    return Change(h, bit, status == EBOX_DISK_STATUS_ON ? bit : 0);
}

extern "C" int ebox_3xxx_led_disk_status_all_control(EBOX_HANDLE *h, int status) {
    int result;
    if (!MayGo(h, 0, 1, &result))
        return result;
    if (status != EBOX_DISK_STATUS_ON && status != EBOX_DISK_STATUS_OFF) {
        VELSHW_LOG_ERR("Unsupport disk status led control");
        return 0;
    }
    return Change(h, kDiskLeds, status == EBOX_DISK_STATUS_ON ? kDiskLeds : 0);
}

extern "C" int ebox_3xxx_led_raid_ready_control(EBOX_HANDLE *h, int mode) {
    int result;
    if (!MayGo(h, 0, 1, &result))
        return result;
    unsigned bits;
    switch (mode) {
    case 0:
        bits = 0;
        break;
    case 1:
        bits = kRaid1;
        break;
    case 2:
        bits = kRaid2;
        break;
    default:
        VELSHW_LOG_ERR("Unsupport raid ready led control");
        return 0;
    }
    return Change(h, kRaid1 | kRaid2, bits);
}

extern "C" int ebox_3xxx_fan_control(EBOX_HANDLE *h, int speed) {
    int result;
    if (!MayGo(h, 0, 1, &result))
        return result;
    unsigned bits;
    if (speed == EBOX_FAN_STOP)
        bits = kFanBit5 | kFanBit10;
    else if (speed >= 2 && speed <= 4)
        bits = kFanBit10;
    else if (speed == EBOX_FAN_MIDDLE)
        bits = kFanBit5;
    else if (speed >= 6 && speed <= 9)
        bits = 0;
    else {
        VELSHW_LOG_ERR("Unsupport fan control");
        return 0;
    }
    return Change(h, kFanBit5 | kFanBit10, bits);
}

extern "C" int ebox_3826_power_btn_disable_set(EBOX_HANDLE *h, int disable) {
    if (h == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    int result;
    if (!MayGo(h, 0, 1, &result))
        return result;
    if (h->IsPowerBtnDisabled == nullptr) {
        VLIBC_ERR_SET(kErrNoOperation);
        return 0;
    }
    const int current = h->IsPowerBtnDisabled(h);
    if (current == -1)
        return 0;
    if (current == (disable != 0 ? 1 : 0))
        return 1;
    if (h->Wait != nullptr && !h->Wait(h)) {
        VLIBC_ERR_SET(ERR_EXEC_FAILED);
        return 0;
    }
    unsigned word = 0;
    result = 0;
    if (ebox_3xxx_all_input_info_get(h, &word))
        result = ebox_gpio_info_set(0, h,
                                    (word & ~kButtonDisabled) | (disable ? kButtonDisabled : 0), 0);
    if (h->Signal != nullptr && !h->Signal(h))
        VLIBC_ERR_SET(ERR_EXEC_FAILED);
    return result;
}

extern "C" int ebox_3xxx_psu_buzzer_mute(EBOX_HANDLE *h) {
    int result;
    if (!MayGo(h, 0, 1, &result))
        return result;
    if (h->Wait != nullptr && !h->Wait(h)) {
        VELSHW_LOG_ERR("Wait fail");
        return 0;
    }
    unsigned word = 0;
    result = 0;
    if (ebox_3xxx_all_input_info_get(h, &word)) {
        const unsigned quiet = word & ~kBuzzerPulse;
        result = ebox_gpio_info_set(0, h, quiet, 0) &&
                 (Pause(kPulseGapUs), ebox_gpio_info_set(0, h, quiet | kBuzzerPulse, 0)) &&
                 (Pause(kPulseGapUs), ebox_gpio_info_set(0, h, quiet, 0));
    }
    if (h->Signal != nullptr && !h->Signal(h))
        VELSHW_LOG_ERR("Signal fail");
    return result;
}

extern "C" int ebox_3xxx_power_control(EBOX_HANDLE *h, int on) {
    int result;
    if (!MayGo(h, 0, 1, &result))
        return result;
    // Any non-zero asks for on: a press toggles, so comparing the raw value could switch a
    // unit that is on off.
    const int wanted = on != 0 ? 1 : 0;
    const int current = PowerOf(h, nullptr);
    if (current < 0 || current == wanted)
        return 0;
    if (h->Wait != nullptr && !h->Wait(h)) {
        VELSHW_LOG_ERR("Wait fail");
        return 0;
    }
    result = 0;
    if (ebox_gpio_info_set(0, h, kPowerPress, 0)) {
        Pause(wanted ? kHoldOnUs : kHoldOffUs);
        result = ebox_gpio_info_set(0, h, 0, 0);
    }
    if (h->Signal != nullptr && !h->Signal(h))
        VELSHW_LOG_ERR("Signal fail");
    return result;
}

extern "C" int ebox_3xxx_fanspeed_get(EBOX_HANDLE *h) {
    int result;
    if (!MayGo(h, EBOX_FAN_STOP, EBOX_FAN_HIGH, &result))
        return result;
    unsigned value = 0;
    if (!ebox_gpio_info_get(kPinStatus, h, &value, 1))
        return EBOX_FAN_STOP;
    if (PowerOf(h, &value) != 1)
        return EBOX_FAN_STOP;
    if (value & 0x1U)
        return EBOX_FAN_STOP;
    if (value & 0x8U)
        return EBOX_FAN_LOW;
    return EBOX_FAN_HIGH;
}

// A fan counts as failed when any of three samples, 100 ms apart, shows its fault bit.
extern "C" int ebox_3xxx_which_fan_err(EBOX_HANDLE *h, unsigned * /*inputs*/) {
    int result;
    if (!MayGo(h, -1, 0, &result))
        return result;
    if (h->FanNumGet == nullptr)
        return -1;
    const int fans = h->FanNumGet(h);
    if (fans <= 0)
        return fans;
    // Samples showing each fan's fault bit.
    vlibc::FreePtr<int> faults(static_cast<int *>(calloc(static_cast<size_t>(fans), sizeof(int))));
    if (!faults || h->UniqueGet == nullptr)
        return -1;
    const char *name = h->UniqueGet(h);
    const unsigned pin =
        ModelFind(name, ModelKey::Name, ModelMatch::Whole, Chip::k3xxx, kTraitPin6) != nullptr
            ? kPinChained
            : kPinFans;
    for (int sample = 0; sample < 3; ++sample) {
        unsigned value = 0;
        if (!ebox_gpio_info_get(pin, h, &value, 1))
            return -1;
        const int power = PowerOf(h, &value);
        if (power == -2)
            return -1;
        if (power != 1)
            return 0;
        value >>= 2;
        for (int i = 0; i < fans && i < 30; ++i)
            faults.get()[i] += static_cast<int>((value >> i) & 1U);
        Pause(kSampleGapUs);
    }
    unsigned mask = 0;
    for (int i = 0; i < fans && i < 30; ++i)
        if (faults.get()[i] > 0)
            mask |= 1U << i;
    // These models number their fans the other way round at the two ends.
    if (ModelFind(name, ModelKey::Name, ModelMatch::Leading, Chip::k3xxx, kTraitFansReversed) !=
        nullptr)
        mask = SwapBits(mask, 0, 2);
    return static_cast<int>(mask);
}

extern "C" int ebox_3xxx_which_fan_err_single(EBOX_HANDLE *h, unsigned *inputs) {
    int result;
    if (!MayGo(h, -1, 0, &result))
        return result;
    for (int sample = 0; sample < 3; ++sample) {
        unsigned value = 0;
        if (inputs != nullptr)
            value = *inputs;
        else if (!ebox_gpio_info_get(kPinStatus, h, &value, 1))
            return sample == 0 ? -1 : 0;
        if ((value & 0x3U) == 0x1U) // fan fault while powered
            return 1;
        Pause(kSampleGapUs);
    }
    return 0;
}

extern "C" int ebox_3xxx_redandant_power_stat_get(EBOX_HANDLE *h, int *status) {
    if (h == nullptr || status == nullptr)
        return -1;
    *status = 0;
    int result;
    if (!MayGo(h, -1, 255, &result))
        return result;
    unsigned value = 0;
    if (!ebox_gpio_info_get(kPinStatus, h, &value, 1))
        return -1;
    // A unit that is off still reports its supplies.
    const int power = PowerOf(h, &value);
    if (power == -1 || power == -2)
        return -1;
    int count = 0;
    if (value & 0x20U) {
        *status |= 1;
        ++count;
    }
    if (value & 0x40U) {
        *status |= 2;
        ++count;
    }
    return count;
}

extern "C" int ebox_3826_is_powerbtn_disabled(EBOX_HANDLE *h) {
    if (h == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    int result;
    if (!MayGo(h, -1, 0, &result))
        return result;
    unsigned value = 0;
    return ebox_gpio_info_get(kPinButton, h, &value, 1) ? int((value >> 4) & 1U) : -1;
}

extern "C" int ebox_3826_switch_mode_get(EBOX_HANDLE *h) {
    if (h == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    switch (StateOf(h)) {
    case UnitState::Failed:
        return -1;
    case UnitState::InError:
        VLIBC_ERR_SET(ERR_EXEC_FAILED);
        return -2;
    case UnitState::Ready:
        break;
    }
    unsigned value = 0;
    return ebox_gpio_info_get(kPinButton, h, &value, 1) ? int((value >> 5) & 1U) : -1;
}
