// The operation table of a 9705 chip handle, by the unit's place in its chain and its model.
#include <velshw/ebox_ops.h>

#include <initializer_list>

#include "ebox/velshw_ebox_internal.h"

namespace {

bool OneOf(const char *unique, std::initializer_list<const char *> models) {
    for (const char *m : models)
        if (velshw::ebox::Same(unique, m))
            return true;
    return false;
}

void Fill9705(EBOX_HANDLE *h, bool direct, const char *unique) {
    if (!direct && !OneOf(unique, {"TM3736", "TM3736ps", "TM3732", "TM3732ps", "KV3739", "KV3773",
                                   "KV3739LZ"}))
        return; // a chained unit of any other model has no operations
    h->GpioAddrGet = ebox_9705_gpio_addr_get;
    h->ReadGpio = ebox_9705_read_gpio;
    h->WriteGpio = ebox_9705_write_gpio;
    h->IsPowerOn = ebox_9705_is_power_on;
    h->UniqueGet = ebox_9705_unique_get;
    h->MaxDiskGet = ebox_max_disk_get;
    h->LedDiskStatusControl = ebox_9705_led_disk_status_control;
    h->LedDiskStatusAllControl = ebox_9705_led_disk_status_all_control;
    h->LedDiskLight = ebox_9705_led_disk_light;
    h->Wait = ebox_3xxx_wait;
    h->Signal = ebox_3xxx_signal;
    velshw::ebox::FillCommonOps(h);
    if (!direct)
        return;
    h->WhichFanErr = ebox_9705_which_fan_err;
    h->FanSpeedGet = ebox_9705_fanspeed_get;
    h->PowerControl = ebox_9705_power_control;
    h->LedRaidReadyControl = ebox_9705_led_raid_ready_control;
    h->FanControl = ebox_9705_fan_control;
    h->FanNumGet = ebox_fan_num_get;
    h->PowerBtnDisableSet = ebox_9705_power_btn_disable_set;
    h->IsPowerBtnDisabled = ebox_9705_is_powerbtn_disabled;
    h->SwitchModeGet = ebox_9705_switch_mode_get;
    h->DeepSleepLedCtl = ebox_9705_deep_sleep_led_ctl;
    if (OneOf(unique, {"TM3736ps", "TM3732ps"})) {
        h->RedundantPowerStatGet = ebox_9705_redandant_power_stat_get;
        h->PsuBuzzerMute = ebox_9705_psu_buzzer_mute;
    }
}

const char *const k9705Ids[] = {"9705", nullptr};

} // namespace

namespace velshw::ebox {
const Family kFamily9705 = {"9705", k9705Ids, Fill9705};
} // namespace velshw::ebox
