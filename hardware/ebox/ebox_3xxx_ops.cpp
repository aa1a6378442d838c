// The operation table of a 3xxx chip handle (3726 and 3826 chips), by the unit's place in its
// chain and its model.
#include <velshw/ebox_ops.h>

#include "ebox/velshw_ebox_internal.h"

namespace {

using namespace velshw::ebox;

void Fill3xxx(EBOX_HANDLE *h, bool direct, const char *unique) {
    const Model *model = ModelFind(unique, ModelKey::Unique, ModelMatch::Whole, Chip::k3xxx);
    const unsigned traits = model != nullptr ? model->traits : 0;
    if (!direct && (traits & kTraitChainable) == 0)
        return; // a chained unit of any other model has no operations
    h->GpioAddrGet = ebox_3xxx_gpio_addr_get;
    h->ReadGpio = ebox_3xxx_read_gpio;
    h->WriteGpio = ebox_3xxx_write_gpio;
    h->IsPowerOn = ebox_3xxx_is_power_on;
    h->UniqueGet = ebox_3xxx_unique_get;
    h->MaxDiskGet = ebox_max_disk_get;
    h->LedDiskStatusControl = ebox_3xxx_led_disk_status_control;
    h->LedDiskStatusAllControl = ebox_3xxx_led_disk_status_all_control;
    h->Wait = ebox_3xxx_wait;
    h->Signal = ebox_3xxx_signal;
    FillCommonOps(h);
    if (!direct)
        return;
    h->FanSpeedGet = ebox_3xxx_fanspeed_get;
    h->PowerControl = ebox_3xxx_power_control;
    h->LedRaidReadyControl = ebox_3xxx_led_raid_ready_control;
    h->FanControl = ebox_3xxx_fan_control;
    h->FanNumGet = ebox_fan_num_get;
    h->WhichFanErr =
        (traits & kTraitFanVote) != 0 ? ebox_3xxx_which_fan_err : ebox_3xxx_which_fan_err_single;
    if ((traits & kTraitButton3826) != 0) {
        h->PowerBtnDisableSet = ebox_3826_power_btn_disable_set;
        h->IsPowerBtnDisabled = ebox_3826_is_powerbtn_disabled;
        h->SwitchModeGet = ebox_3826_switch_mode_get;
    }
    if ((traits & kTraitRedundantPsu) != 0) {
        h->RedundantPowerStatGet = ebox_3xxx_redandant_power_stat_get;
        h->PsuBuzzerMute = ebox_3xxx_psu_buzzer_mute;
    }
}

const char *const k3xxxIds[] = {"3726", "3826", nullptr};

} // namespace

namespace velshw::ebox {
const Family kFamily3xxx = {"3xxx", k3xxxIds, Fill3xxx};
} // namespace velshw::ebox
