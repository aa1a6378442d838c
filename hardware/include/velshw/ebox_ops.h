/* Expansion-unit operations: the GPIO command layer, the model tables shared by both chip
 * families, the unit functions that forward to a unit's chips, and the functions of the chip
 * families 9705 and 3xxx (with the 3826's power button and switch mode). The records are in
 * <velshw/ebox.h>. */
#ifndef VELSHW_EBOX_OPS_H
#define VELSHW_EBOX_OPS_H

#include <velshw/ebox.h>
#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* Disk status LED values, fan speed levels and RAID-ready LED modes. */
#define EBOX_DISK_STATUS_OFF 3
#define EBOX_DISK_STATUS_ON 4
#define EBOX_FAN_STOP 1
#define EBOX_FAN_LOW 4
#define EBOX_FAN_MIDDLE 5
#define EBOX_FAN_HIGH 6

/* The GPIO command file: one "0x%x" word per write; reads give its key "gpio". */
int ebox_gpio_cmd_write(EBOX_HANDLE *h, unsigned word);
int ebox_gpio_info_get(unsigned pin, EBOX_HANDLE *h, unsigned *value, int lock);
int ebox_gpio_info_set(unsigned pin, EBOX_HANDLE *h, unsigned word, int lock);

/* Disks per chip and fans per unit, by model display name (both families). */
int ebox_max_disk_get(EBOX_HANDLE *h);
int ebox_fan_num_get(EBOX_HANDLE *h);

/* Unit functions (the table of a unit handle). */
unsigned ebox_unit_gpio_addr_get(EBOX_HANDLE *unit, unsigned pin);
int ebox_unit_read_gpio(EBOX_HANDLE *unit, unsigned pin, unsigned *value);
int ebox_unit_write_gpio(EBOX_HANDLE *unit, unsigned word);
int ebox_unit_is_power_on(EBOX_HANDLE *unit, unsigned *inputs);
int ebox_unit_which_fan_err(EBOX_HANDLE *unit, unsigned *inputs);
int ebox_unit_fanspeed_get(EBOX_HANDLE *unit);
const char *ebox_unit_model_name_get(EBOX_HANDLE *unit);
int ebox_unit_power_control(EBOX_HANDLE *unit, int on);
int ebox_unit_led_raid_ready_control(EBOX_HANDLE *unit, int mode);
int ebox_unit_led_disk_status_control(EBOX_HANDLE *unit, int status, unsigned index);
int ebox_unit_led_disk_status_all_control(EBOX_HANDLE *unit, int status);
int ebox_unit_fan_control(EBOX_HANDLE *unit, int speed);
int ebox_unit_redundant_power_stat_get(EBOX_HANDLE *unit, int *status);
int ebox_unit_disk_path_get(EBOX_HANDLE *unit, char *buf, int size);
int ebox_unit_error_process_get(EBOX_HANDLE *unit, int *flag);
int ebox_unit_disk_count_get(EBOX_HANDLE *unit);
int ebox_unit_fan_num_get(EBOX_HANDLE *unit);
int ebox_unit_wait(EBOX_HANDLE *unit);
int ebox_unit_signal(EBOX_HANDLE *unit);
int ebox_unit_psu_buzzer_mute(EBOX_HANDLE *unit);
int ebox_unit_power_btn_disable_set(EBOX_HANDLE *unit, int disable);
int ebox_unit_is_power_btn_disabled(EBOX_HANDLE *unit);
int ebox_unit_is_support_power_btn_disable(EBOX_HANDLE *unit);
int ebox_unit_switch_mode_get(EBOX_HANDLE *unit);
int ebox_unit_deep_sleep_led_ctl(EBOX_HANDLE *unit, int on);
int ebox_unit_led_disk_light(EBOX_HANDLE *unit, int on);

/* Chip family 9705: strobed reads and writes of the pins 16 to 30. */
unsigned ebox_9705_gpio_addr_get(EBOX_HANDLE *h, unsigned pin);
int ebox_9705_read_gpio(EBOX_HANDLE *h, unsigned pin, unsigned *value);
int ebox_9705_write_gpio(EBOX_HANDLE *h, unsigned word);
int ebox_9705_is_power_on(EBOX_HANDLE *h, unsigned *inputs);
int ebox_9705_which_fan_err(EBOX_HANDLE *h, unsigned *inputs);
int ebox_9705_fanspeed_get(EBOX_HANDLE *h);
const char *ebox_9705_unique_get(EBOX_HANDLE *h);
int ebox_9705_power_control(EBOX_HANDLE *h, int on);
int ebox_9705_led_raid_ready_control(EBOX_HANDLE *h, int mode);
int ebox_9705_led_disk_status_control(EBOX_HANDLE *h, int status, unsigned index);
int ebox_9705_led_disk_status_all_control(EBOX_HANDLE *h, int status);
int ebox_9705_fan_control(EBOX_HANDLE *h, int speed);
int ebox_9705_redandant_power_stat_get(EBOX_HANDLE *h, int *status);
int ebox_9705_psu_buzzer_mute(EBOX_HANDLE *h);
int ebox_9705_power_btn_disable_set(EBOX_HANDLE *h, int disable);
int ebox_9705_is_powerbtn_disabled(EBOX_HANDLE *h);
int ebox_9705_switch_mode_get(EBOX_HANDLE *h);
int ebox_9705_deep_sleep_led_ctl(EBOX_HANDLE *h, int on);
int ebox_9705_led_disk_light(EBOX_HANDLE *h, int on);

/* Chip family 3xxx (3726, 3826): one output word, read back from status pins. */
unsigned ebox_3xxx_gpio_addr_get(EBOX_HANDLE *h, unsigned pin);
int ebox_3xxx_read_gpio(EBOX_HANDLE *h, unsigned pin, unsigned *value);
int ebox_3xxx_write_gpio(EBOX_HANDLE *h, unsigned word);
int ebox_3xxx_all_input_info_get(EBOX_HANDLE *h, unsigned *word);
int ebox_3xxx_is_power_on(EBOX_HANDLE *h, unsigned *inputs);
int ebox_3xxx_which_fan_err(EBOX_HANDLE *h, unsigned *inputs);
int ebox_3xxx_which_fan_err_single(EBOX_HANDLE *h, unsigned *inputs);
int ebox_3xxx_fanspeed_get(EBOX_HANDLE *h);
const char *ebox_3xxx_unique_get(EBOX_HANDLE *h);
int ebox_3xxx_power_control(EBOX_HANDLE *h, int on);
int ebox_3xxx_led_raid_ready_control(EBOX_HANDLE *h, int mode);
int ebox_3xxx_led_disk_status_control(EBOX_HANDLE *h, int status, unsigned index);
int ebox_3xxx_led_disk_status_all_control(EBOX_HANDLE *h, int status);
int ebox_3xxx_fan_control(EBOX_HANDLE *h, int speed);
int ebox_3xxx_redandant_power_stat_get(EBOX_HANDLE *h, int *status);
int ebox_3xxx_psu_buzzer_mute(EBOX_HANDLE *h);
int ebox_3826_power_btn_disable_set(EBOX_HANDLE *h, int disable);
int ebox_3826_is_powerbtn_disabled(EBOX_HANDLE *h);
int ebox_3826_switch_mode_get(EBOX_HANDLE *h);

VLIBC_END_DECLS

#endif
