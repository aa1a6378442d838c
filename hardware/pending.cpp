// Functions of this library that are not built yet: each logs that it is missing and
// returns its failure value.
#include <velshw/boot_lock.h>
#include <velshw/disk.h>
#include <velshw/ebox_ops.h>
#include <velshw/system.h>

#include "velshw_log.h"

extern "C" int ebox_gpio_cmd_write(EBOX_HANDLE *, unsigned) {
    VELSHW_LOG_ERR("ebox_gpio_cmd_write is not available yet");
    return 0;
}

extern "C" int ebox_gpio_info_get(unsigned, EBOX_HANDLE *, unsigned *, int) {
    VELSHW_LOG_ERR("ebox_gpio_info_get is not available yet");
    return 0;
}

extern "C" int ebox_gpio_info_set(unsigned, EBOX_HANDLE *, unsigned, int) {
    VELSHW_LOG_ERR("ebox_gpio_info_set is not available yet");
    return 0;
}

extern "C" int ebox_max_disk_get(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_max_disk_get is not available yet");
    return 0;
}

extern "C" int ebox_fan_num_get(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_fan_num_get is not available yet");
    return 0;
}

extern "C" unsigned ebox_unit_gpio_addr_get(EBOX_HANDLE *, unsigned) {
    VELSHW_LOG_ERR("ebox_unit_gpio_addr_get is not available yet");
    return 0;
}

extern "C" int ebox_unit_read_gpio(EBOX_HANDLE *, unsigned, unsigned *) {
    VELSHW_LOG_ERR("ebox_unit_read_gpio is not available yet");
    return 0;
}

extern "C" int ebox_unit_write_gpio(EBOX_HANDLE *, unsigned) {
    VELSHW_LOG_ERR("ebox_unit_write_gpio is not available yet");
    return 0;
}

extern "C" int ebox_unit_is_power_on(EBOX_HANDLE *, unsigned *) {
    VELSHW_LOG_ERR("ebox_unit_is_power_on is not available yet");
    return 0;
}

extern "C" int ebox_unit_which_fan_err(EBOX_HANDLE *, unsigned *) {
    VELSHW_LOG_ERR("ebox_unit_which_fan_err is not available yet");
    return 0;
}

extern "C" int ebox_unit_fanspeed_get(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_unit_fanspeed_get is not available yet");
    return 0;
}

extern "C" const char *ebox_unit_model_name_get(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_unit_model_name_get is not available yet");
    return "Unknown";
}

extern "C" int ebox_unit_power_control(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_unit_power_control is not available yet");
    return 0;
}

extern "C" int ebox_unit_led_raid_ready_control(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_unit_led_raid_ready_control is not available yet");
    return 0;
}

extern "C" int ebox_unit_led_disk_status_control(EBOX_HANDLE *, int, unsigned) {
    VELSHW_LOG_ERR("ebox_unit_led_disk_status_control is not available yet");
    return 0;
}

extern "C" int ebox_unit_led_disk_status_all_control(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_unit_led_disk_status_all_control is not available yet");
    return 0;
}

extern "C" int ebox_unit_fan_control(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_unit_fan_control is not available yet");
    return 0;
}

extern "C" int ebox_unit_redundant_power_stat_get(EBOX_HANDLE *, int *) {
    VELSHW_LOG_ERR("ebox_unit_redundant_power_stat_get is not available yet");
    return 0;
}

extern "C" int ebox_unit_disk_path_get(EBOX_HANDLE *, char *, int) {
    VELSHW_LOG_ERR("ebox_unit_disk_path_get is not available yet");
    return 0;
}

extern "C" int ebox_unit_error_process_get(EBOX_HANDLE *, int *) {
    VELSHW_LOG_ERR("ebox_unit_error_process_get is not available yet");
    return 0;
}

extern "C" int ebox_unit_disk_count_get(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_unit_disk_count_get is not available yet");
    return 0;
}

extern "C" int ebox_unit_fan_num_get(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_unit_fan_num_get is not available yet");
    return 0;
}

extern "C" int ebox_unit_wait(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_unit_wait is not available yet");
    return 0;
}

extern "C" int ebox_unit_signal(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_unit_signal is not available yet");
    return 0;
}

extern "C" int ebox_unit_psu_buzzer_mute(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_unit_psu_buzzer_mute is not available yet");
    return 0;
}

extern "C" int ebox_unit_power_btn_disable_set(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_unit_power_btn_disable_set is not available yet");
    return 0;
}

extern "C" int ebox_unit_is_power_btn_disabled(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_unit_is_power_btn_disabled is not available yet");
    return 0;
}

extern "C" int ebox_unit_is_support_power_btn_disable(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_unit_is_support_power_btn_disable is not available yet");
    return 0;
}

extern "C" int ebox_unit_switch_mode_get(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_unit_switch_mode_get is not available yet");
    return 0;
}

extern "C" int ebox_unit_deep_sleep_led_ctl(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_unit_deep_sleep_led_ctl is not available yet");
    return 0;
}

extern "C" int ebox_unit_led_disk_light(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_unit_led_disk_light is not available yet");
    return 0;
}

extern "C" unsigned ebox_9705_gpio_addr_get(EBOX_HANDLE *, unsigned) {
    VELSHW_LOG_ERR("ebox_9705_gpio_addr_get is not available yet");
    return 0;
}

extern "C" int ebox_9705_read_gpio(EBOX_HANDLE *, unsigned, unsigned *) {
    VELSHW_LOG_ERR("ebox_9705_read_gpio is not available yet");
    return 0;
}

extern "C" int ebox_9705_write_gpio(EBOX_HANDLE *, unsigned) {
    VELSHW_LOG_ERR("ebox_9705_write_gpio is not available yet");
    return 0;
}

extern "C" int ebox_9705_is_power_on(EBOX_HANDLE *, unsigned *) {
    VELSHW_LOG_ERR("ebox_9705_is_power_on is not available yet");
    return 0;
}

extern "C" int ebox_9705_which_fan_err(EBOX_HANDLE *, unsigned *) {
    VELSHW_LOG_ERR("ebox_9705_which_fan_err is not available yet");
    return 0;
}

extern "C" int ebox_9705_fanspeed_get(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_9705_fanspeed_get is not available yet");
    return 0;
}

extern "C" const char *ebox_9705_unique_get(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_9705_unique_get is not available yet");
    return "Unknown";
}

extern "C" int ebox_9705_power_control(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_9705_power_control is not available yet");
    return 0;
}

extern "C" int ebox_9705_led_raid_ready_control(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_9705_led_raid_ready_control is not available yet");
    return 0;
}

extern "C" int ebox_9705_led_disk_status_control(EBOX_HANDLE *, int, unsigned) {
    VELSHW_LOG_ERR("ebox_9705_led_disk_status_control is not available yet");
    return 0;
}

extern "C" int ebox_9705_led_disk_status_all_control(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_9705_led_disk_status_all_control is not available yet");
    return 0;
}

extern "C" int ebox_9705_fan_control(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_9705_fan_control is not available yet");
    return 0;
}

extern "C" int ebox_9705_redandant_power_stat_get(EBOX_HANDLE *, int *) {
    VELSHW_LOG_ERR("ebox_9705_redandant_power_stat_get is not available yet");
    return 0;
}

extern "C" int ebox_9705_psu_buzzer_mute(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_9705_psu_buzzer_mute is not available yet");
    return 0;
}

extern "C" int ebox_9705_power_btn_disable_set(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_9705_power_btn_disable_set is not available yet");
    return 0;
}

extern "C" int ebox_9705_is_powerbtn_disabled(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_9705_is_powerbtn_disabled is not available yet");
    return 0;
}

extern "C" int ebox_9705_switch_mode_get(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_9705_switch_mode_get is not available yet");
    return 0;
}

extern "C" int ebox_9705_deep_sleep_led_ctl(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_9705_deep_sleep_led_ctl is not available yet");
    return 0;
}

extern "C" int ebox_9705_led_disk_light(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_9705_led_disk_light is not available yet");
    return 0;
}

extern "C" unsigned ebox_3xxx_gpio_addr_get(EBOX_HANDLE *, unsigned) {
    VELSHW_LOG_ERR("ebox_3xxx_gpio_addr_get is not available yet");
    return 0;
}

extern "C" int ebox_3xxx_read_gpio(EBOX_HANDLE *, unsigned, unsigned *) {
    VELSHW_LOG_ERR("ebox_3xxx_read_gpio is not available yet");
    return 0;
}

extern "C" int ebox_3xxx_write_gpio(EBOX_HANDLE *, unsigned) {
    VELSHW_LOG_ERR("ebox_3xxx_write_gpio is not available yet");
    return 0;
}

extern "C" int ebox_3xxx_all_input_info_get(EBOX_HANDLE *, unsigned *) {
    VELSHW_LOG_ERR("ebox_3xxx_all_input_info_get is not available yet");
    return 0;
}

extern "C" int ebox_3xxx_is_power_on(EBOX_HANDLE *, unsigned *) {
    VELSHW_LOG_ERR("ebox_3xxx_is_power_on is not available yet");
    return 0;
}

extern "C" int ebox_3xxx_which_fan_err(EBOX_HANDLE *, unsigned *) {
    VELSHW_LOG_ERR("ebox_3xxx_which_fan_err is not available yet");
    return 0;
}

extern "C" int ebox_3xxx_which_fan_err_single(EBOX_HANDLE *, unsigned *) {
    VELSHW_LOG_ERR("ebox_3xxx_which_fan_err_single is not available yet");
    return 0;
}

extern "C" int ebox_3xxx_fanspeed_get(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_3xxx_fanspeed_get is not available yet");
    return 0;
}

extern "C" const char *ebox_3xxx_unique_get(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_3xxx_unique_get is not available yet");
    return "Unknown";
}

extern "C" int ebox_3xxx_power_control(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_3xxx_power_control is not available yet");
    return 0;
}

extern "C" int ebox_3xxx_led_raid_ready_control(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_3xxx_led_raid_ready_control is not available yet");
    return 0;
}

extern "C" int ebox_3xxx_led_disk_status_control(EBOX_HANDLE *, int, unsigned) {
    VELSHW_LOG_ERR("ebox_3xxx_led_disk_status_control is not available yet");
    return 0;
}

extern "C" int ebox_3xxx_led_disk_status_all_control(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_3xxx_led_disk_status_all_control is not available yet");
    return 0;
}

extern "C" int ebox_3xxx_fan_control(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_3xxx_fan_control is not available yet");
    return 0;
}

extern "C" int ebox_3xxx_redandant_power_stat_get(EBOX_HANDLE *, int *) {
    VELSHW_LOG_ERR("ebox_3xxx_redandant_power_stat_get is not available yet");
    return 0;
}

extern "C" int ebox_3xxx_psu_buzzer_mute(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_3xxx_psu_buzzer_mute is not available yet");
    return 0;
}

extern "C" int ebox_3826_power_btn_disable_set(EBOX_HANDLE *, int) {
    VELSHW_LOG_ERR("ebox_3826_power_btn_disable_set is not available yet");
    return 0;
}

extern "C" int ebox_3826_is_powerbtn_disabled(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_3826_is_powerbtn_disabled is not available yet");
    return 0;
}

extern "C" int ebox_3826_switch_mode_get(EBOX_HANDLE *) {
    VELSHW_LOG_ERR("ebox_3826_switch_mode_get is not available yet");
    return 0;
}
