// The operation table of a 9705 chip handle, by the unit's place in its chain and its model.
#include <velshw/ebox_ops.h>

#include "ebox/velshw_ebox_internal.h"

namespace {

using namespace velshw::ebox;

// Works on a handle that HandleFill has just zeroed, so an operation not assigned here stays null
// and callers must test for that. A chained "KV932" has no kTraitChainable: it returns with every
// pointer null, and ebox_host_info_fill then rejects its record.
void Fill9705(EBOX_HANDLE *h, bool direct, const char *unique) {
    // An unknown model yields traits 0: a direct unit still gets its table, without the
    // power-supply calls, while a chained one gets nothing.
    const Model *model = ModelFind(unique, ModelKey::Unique, ModelMatch::Whole, Chip::k9705);
    const unsigned traits = model != nullptr ? model->traits : 0;
    if (!direct && (traits & kTraitChainable) == 0)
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
    FillCommonOps(h);
    // Chained units stop here, so their fan, power-button and deep-sleep LED operations stay null.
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
    // "TM3732ps" gets these two, while plain "TM3732" keeps them null.
    if ((traits & kTraitRedundantPsu) != 0) {
        h->RedundantPowerStatGet = ebox_9705_redandant_power_stat_get;
        h->PsuBuzzerMute = ebox_9705_psu_buzzer_mute;
    }
}

// FamilyChoose searches for these as substrings of the device id and stops at the null entry.
const char *const k9705Ids[] = {"9705", nullptr};

} // namespace

namespace velshw::ebox {
const Family kFamily9705 = {"9705", k9705Ids, Fill9705};
} // namespace velshw::ebox
