// ebox_unit_handle_get: a unit handle, whose operations forward to the unit's chain of chip
// handles; its first chip handle is allocated empty for the caller to fill.
#include <velshw/ebox.h>
#include <velshw/ebox_ops.h>

#include <cstdlib>
#include <cstring>

#include "ebox/velshw_ebox_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

using namespace velshw::ebox;

namespace {

void FillUnitOps(EBOX_HANDLE *h) {
    h->GpioAddrGet = ebox_unit_gpio_addr_get;
    h->ReadGpio = ebox_unit_read_gpio;
    h->WriteGpio = ebox_unit_write_gpio;
    h->IsPowerOn = ebox_unit_is_power_on;
    h->WhichFanErr = ebox_unit_which_fan_err;
    h->FanSpeedGet = ebox_unit_fanspeed_get;
    h->UniqueGet = ebox_unit_model_name_get;
    h->PowerControl = ebox_unit_power_control;
    h->LedRaidReadyControl = ebox_unit_led_raid_ready_control;
    h->LedDiskStatusControl = ebox_unit_led_disk_status_control;
    h->LedDiskStatusAllControl = ebox_unit_led_disk_status_all_control;
    h->FanControl = ebox_unit_fan_control;
    h->VendorIdGet = ebox_vendorid_get;
    h->DeviceIdGet = ebox_deviceid_get;
    h->RedundantPowerStatGet = ebox_unit_redundant_power_stat_get;
    h->DevicePathGet = ebox_unit_disk_path_get;
    h->ErrorProcessGet = ebox_unit_error_process_get;
    h->HasDeviceList = ebox_has_device_list;
    h->MaxDiskGet = ebox_unit_disk_count_get;
    h->FanNumGet = ebox_unit_fan_num_get;
    h->Wait = ebox_unit_wait;
    h->Signal = ebox_unit_signal;
    h->PsuBuzzerMute = ebox_unit_psu_buzzer_mute;
    h->PowerBtnDisableSet = ebox_unit_power_btn_disable_set;
    h->IsPowerBtnDisabled = ebox_unit_is_power_btn_disabled;
    h->IsSupportPowerBtnDisable = ebox_unit_is_support_power_btn_disable;
    h->SwitchModeGet = ebox_unit_switch_mode_get;
    h->DeepSleepLedCtl = ebox_unit_deep_sleep_led_ctl;
    h->LedDiskLight = ebox_unit_led_disk_light;
}

} // namespace

extern "C" int ebox_unit_handle_get(const char *dir, EBOX_HANDLE *out, unsigned hostNo) {
    if (out == nullptr || dir == nullptr)
        return 0;
    memset(out, 0, sizeof(*out));
    out->Semid = -1;
    char info[sizeof(out->szInfoPath)];
    char gpio[sizeof(out->szGpioPath)];
    if (!JoinPath(info, sizeof(info), dir, VELSHW_EBOX_INFO_FILE) ||
        !JoinPath(gpio, sizeof(gpio), dir, VELSHW_EBOX_GPIO_FILE))
        return 0;
    char deviceId[32] = {};
    if (!ebox_info_key_get("deviceid", info, deviceId, sizeof(deviceId)) ||
        FamilyChoose(deviceId) == nullptr)
        return 0;
    FillUnitOps(out);
    memcpy(out->szGpioPath, gpio, sizeof(gpio));
    memcpy(out->szInfoPath, info, sizeof(info));
    out->uHostNo = hostNo;
    if (!VELSEBox3xxxSemGet(out, &out->Semid))
        VELSHW_LOG_ERR("init public member Semid fail\n");
    out->pNextChip = static_cast<EBOX_HANDLE *>(calloc(1, sizeof(EBOX_HANDLE)));
    return out->pNextChip != nullptr ? 1 : 0;
}

extern "C" void ebox_handle_chain_free(EBOX_HANDLE *chip) {
    while (chip != nullptr) {
        EBOX_HANDLE *next = chip->pNextChip;
        free(chip);
        chip = next;
    }
}
