// The unit functions that forward to the unit's first chip: the chip's operation when it has
// one, else the operation's default.
#include <velshw/ebox_ops.h>
#include <vlibc/error.h>

#include "velshw_log.h"

namespace {

// Calls the first chip's operation op with args, or gives fallback when the unit has no
// first chip or that chip lacks the operation.
template <typename Op, typename R, typename... Args>
R First(EBOX_HANDLE *unit, Op EBOX_HANDLE::*op, R fallback, Args... args) {
    EBOX_HANDLE *chip = unit->pNextChip;
    if (chip == nullptr || chip->*op == nullptr)
        return fallback;
    return (chip->*op)(chip, args...);
}

} // namespace

extern "C" unsigned ebox_unit_gpio_addr_get(EBOX_HANDLE *unit, unsigned pin) {
    return unit == nullptr ? pin : First(unit, &EBOX_HANDLE::GpioAddrGet, pin, pin);
}

extern "C" int ebox_unit_read_gpio(EBOX_HANDLE *unit, unsigned pin, unsigned *value) {
    return unit == nullptr ? 0 : First(unit, &EBOX_HANDLE::ReadGpio, 0, pin, value);
}

extern "C" int ebox_unit_write_gpio(EBOX_HANDLE *unit, unsigned word) {
    return unit == nullptr ? 0 : First(unit, &EBOX_HANDLE::WriteGpio, 0, word);
}

extern "C" int ebox_unit_is_power_on(EBOX_HANDLE *unit, unsigned *inputs) {
    return unit == nullptr ? -1 : First(unit, &EBOX_HANDLE::IsPowerOn, -1, inputs);
}

extern "C" int ebox_unit_which_fan_err(EBOX_HANDLE *unit, unsigned *inputs) {
    return unit == nullptr ? -1 : First(unit, &EBOX_HANDLE::WhichFanErr, -1, inputs);
}

extern "C" int ebox_unit_fanspeed_get(EBOX_HANDLE *unit) {
    return unit == nullptr ? 1 : First(unit, &EBOX_HANDLE::FanSpeedGet, 1);
}

extern "C" const char *ebox_unit_model_name_get(EBOX_HANDLE *unit) {
    const char *unknown = "Unknown";
    return unit == nullptr ? unknown : First(unit, &EBOX_HANDLE::UniqueGet, unknown);
}

extern "C" int ebox_unit_power_control(EBOX_HANDLE *unit, int on) {
    return unit == nullptr ? 0 : First(unit, &EBOX_HANDLE::PowerControl, 0, on);
}

extern "C" int ebox_unit_led_raid_ready_control(EBOX_HANDLE *unit, int mode) {
    return unit == nullptr ? 0 : First(unit, &EBOX_HANDLE::LedRaidReadyControl, 0, mode);
}

extern "C" int ebox_unit_fan_control(EBOX_HANDLE *unit, int speed) {
    return unit == nullptr ? 0 : First(unit, &EBOX_HANDLE::FanControl, 0, speed);
}

extern "C" int ebox_unit_redundant_power_stat_get(EBOX_HANDLE *unit, int *status) {
    if (unit == nullptr || status == nullptr) {
        VELSHW_LOG_ERR("Wrong parameter");
        return -1;
    }
    if (unit->pNextChip == nullptr)
        return -1;
    return First(unit, &EBOX_HANDLE::RedundantPowerStatGet, 0, status);
}

extern "C" int ebox_unit_fan_num_get(EBOX_HANDLE *unit) {
    return unit == nullptr ? -1 : First(unit, &EBOX_HANDLE::FanNumGet, -1);
}

extern "C" int ebox_unit_wait(EBOX_HANDLE * /*unit*/) {
    VELSHW_LOG_ERR("This function should not be called!!!");
    return 1;
}

extern "C" int ebox_unit_signal(EBOX_HANDLE * /*unit*/) {
    VELSHW_LOG_ERR("This function should not be called!!!.");
    return 1;
}

extern "C" int ebox_unit_psu_buzzer_mute(EBOX_HANDLE *unit) {
    if (unit == nullptr) {
        VELSHW_LOG_ERR("Wrong parameter");
        return -1;
    }
    return First(unit, &EBOX_HANDLE::PsuBuzzerMute, -1);
}

extern "C" int ebox_unit_power_btn_disable_set(EBOX_HANDLE *unit, int disable) {
    if (unit == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    return First(unit, &EBOX_HANDLE::PowerBtnDisableSet, 0, disable);
}

extern "C" int ebox_unit_is_power_btn_disabled(EBOX_HANDLE *unit) {
    if (unit == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    return First(unit, &EBOX_HANDLE::IsPowerBtnDisabled, 0);
}

extern "C" int ebox_unit_is_support_power_btn_disable(EBOX_HANDLE *unit) {
    if (unit == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    if (unit->pNextChip == nullptr)
        return -1;
    return unit->pNextChip->IsPowerBtnDisabled != nullptr ? 1 : 0;
}

extern "C" int ebox_unit_switch_mode_get(EBOX_HANDLE *unit) {
    if (unit == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    return First(unit, &EBOX_HANDLE::SwitchModeGet, -1);
}

extern "C" int ebox_unit_deep_sleep_led_ctl(EBOX_HANDLE *unit, int on) {
    if (unit == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    return First(unit, &EBOX_HANDLE::DeepSleepLedCtl, 1, on);
}
