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

/* The GPIO command file: one "0x%x" word per write; reads give its key "gpio".
 * ebox_gpio_cmd_write: 1 when the word was written and flushed, 0 when not (also for a null
 * handle or a file that cannot be opened).
 * ebox_gpio_info_get: the handle's ReadGpio on pin into *value, between Wait and Signal when lock
 * is set. 1, or 0 (pin 0, a null value or handle, a failed Wait or read); 1 with *value 0 when
 * the handle has no ReadGpio. A failed Wait or Signal is logged; a failed Signal keeps the
 * result.
 * ebox_gpio_info_set: the handle's WriteGpio of word (pin is ignored), locked the same way.
 * 1, or 0 (a null handle, a failed Wait, a failed write, logged); 1 when the handle has no
 * WriteGpio. */
int ebox_gpio_cmd_write(EBOX_HANDLE *h, unsigned word);
int ebox_gpio_info_get(unsigned pin, EBOX_HANDLE *h, unsigned *value, int lock);
int ebox_gpio_info_set(unsigned pin, EBOX_HANDLE *h, unsigned word, int lock);

/* Disks per chip and fans per unit of the handle's model, found by its display name (both
 * families; a name that leads a model's name finds the first such model). The count, or -1 for
 * a null handle, a failed ErrorProcessGet, the error-handling state, a missing UniqueGet or a
 * name of no model ("Unknown"). */
int ebox_max_disk_get(EBOX_HANDLE *h);
int ebox_fan_num_get(EBOX_HANDLE *h);

/* Unit functions (the table of a unit handle). Unless said otherwise each calls the operation of
 * the unit's first chip with the other arguments unchanged and returns its result; the value
 * after "default" is returned when there is no first chip or it lacks the operation, and for a
 * null unit. */
/* The chip's address of pin; default: pin. */
unsigned ebox_unit_gpio_addr_get(EBOX_HANDLE *unit, unsigned pin);
/* 1, or 0; default 0. */
int ebox_unit_read_gpio(EBOX_HANDLE *unit, unsigned pin, unsigned *value);
/* 1, or 0; default 0. */
int ebox_unit_write_gpio(EBOX_HANDLE *unit, unsigned word);
/* 1 on, 0 off, -1 when the state cannot be read; default -1. */
int ebox_unit_is_power_on(EBOX_HANDLE *unit, unsigned *inputs);
/* Mask of failed fans (bit i: fan i), 0 for none, -1 when it cannot be read; default -1. */
int ebox_unit_which_fan_err(EBOX_HANDLE *unit, unsigned *inputs);
/* A fan speed level (EBOX_FAN_*; EBOX_FAN_STOP when it cannot tell); default EBOX_FAN_STOP. */
int ebox_unit_fanspeed_get(EBOX_HANDLE *unit);
/* The model's display name; default "Unknown". */
const char *ebox_unit_model_name_get(EBOX_HANDLE *unit);
/* 1, or 0; default 0. */
int ebox_unit_power_control(EBOX_HANDLE *unit, int on);
/* 1, or 0; default 0. */
int ebox_unit_led_raid_ready_control(EBOX_HANDLE *unit, int mode);
/* The chip that serves disk index (counted over the chips in chain order) sets its LED: its
 * result, 0 when no chip serves the index or that chip lacks the operation, or a null unit. */
int ebox_unit_led_disk_status_control(EBOX_HANDLE *unit, int status, unsigned index);
/* Every chip that has the operation, in chain order: the last one's result; default 0. */
int ebox_unit_led_disk_status_all_control(EBOX_HANDLE *unit, int status);
/* 1, or 0; default 0. */
int ebox_unit_fan_control(EBOX_HANDLE *unit, int speed);
/* Flagged supplies (bits in *status), 255 in the error-handling state, -1 on failure; -1 with no
 * chip, 0 when the chip lacks the operation; a null unit or status logs and gives -1. */
int ebox_unit_redundant_power_stat_get(EBOX_HANDLE *unit, int *status);
/* Every chip's device list, one after another, into buf (at least 512 bytes). 1, or 0 (a null
 * unit or buffer, a small size, a list that cannot be read, no memory). */
int ebox_unit_disk_path_get(EBOX_HANDLE *unit, char *buf, int size);
/* 1 with *flag 1 when any chip is in its error-handling state, else *flag 0; 0 when a chip's
 * ErrorProcessGet fails. A null unit or flag gives 1 with *flag untouched. */
int ebox_unit_error_process_get(EBOX_HANDLE *unit, int *flag);
/* The sum of the chips' disk counts (0 with no chip), -1 for a null unit or a chip whose count
 * is negative (logged). */
int ebox_unit_disk_count_get(EBOX_HANDLE *unit);
/* The unit's fans, or -1; default -1. */
int ebox_unit_fan_num_get(EBOX_HANDLE *unit);
/* Not to be called (the chip operations lock themselves): log and return 1. */
int ebox_unit_wait(EBOX_HANDLE *unit);
int ebox_unit_signal(EBOX_HANDLE *unit);
/* 1, or 0; default -1; a null unit logs and gives -1. */
int ebox_unit_psu_buzzer_mute(EBOX_HANDLE *unit);
/* 1, or 0; default 0; a null unit sets ERR_BAD_PARAMETERS and gives 0. */
int ebox_unit_power_btn_disable_set(EBOX_HANDLE *unit, int disable);
/* 1 disabled, 0 not, -1 on failure; default 0; a null unit sets ERR_BAD_PARAMETERS, 0. */
int ebox_unit_is_power_btn_disabled(EBOX_HANDLE *unit);
/* 1 when the first chip has IsPowerBtnDisabled, else 0; -1 with no chip; a null unit sets
 * ERR_BAD_PARAMETERS and gives -1. */
int ebox_unit_is_support_power_btn_disable(EBOX_HANDLE *unit);
/* The switch bit (0 or 1), -1 on failure, -2 in the error-handling state; default -1; a null
 * unit sets ERR_BAD_PARAMETERS, -1. */
int ebox_unit_switch_mode_get(EBOX_HANDLE *unit);
/* 1, or 0; default 1; a null unit sets ERR_BAD_PARAMETERS, 0. */
int ebox_unit_deep_sleep_led_ctl(EBOX_HANDLE *unit, int on);
/* Every chip that has the operation, in chain order, until one returns 0: 1, or 0; default 1;
 * a null unit sets ERR_BAD_PARAMETERS, 0. */
int ebox_unit_led_disk_light(EBOX_HANDLE *unit, int on);

/* Chip family 9705: strobed reads and writes of the pins 16 to 30. Failures set an error code
 * (ERR_BAD_PARAMETERS for a null handle or a value outside the accepted set, ERR_EXEC_FAILED
 * for a failed command or read, 0x2D00 for an operation the handle lacks) and log nothing.
 * Setters return 1 on success and 0 on failure; in the error-handling state they return 1
 * without touching the chip (DeepSleepLedCtl and LedDiskLight: 0). */
/* The command address of pin (pin - 16 in bits 10-13), 0xFF for a pin outside 16 to 30. */
unsigned ebox_9705_gpio_addr_get(EBOX_HANDLE *h, unsigned pin);
/* 1 with the pin's value in *value, or 0. */
int ebox_9705_read_gpio(EBOX_HANDLE *h, unsigned pin, unsigned *value);
/* 1 when the word was strobed in, or 0. */
int ebox_9705_write_gpio(EBOX_HANDLE *h, unsigned word);
/* 1 on (also in the error-handling state), 0 off, -1 when it cannot be read. */
int ebox_9705_is_power_on(EBOX_HANDLE *h, unsigned *inputs);
/* Mask of failed fans, 0 for none (also when off or in the error-handling state), -1 when it
 * cannot be read; a fan count of 0 or less is returned as it is. */
int ebox_9705_which_fan_err(EBOX_HANDLE *h, unsigned *inputs);
/* A fan speed level: EBOX_FAN_HIGH in the error-handling state, EBOX_FAN_STOP when off, a fan
 * has failed or the speed cannot be read. */
int ebox_9705_fanspeed_get(EBOX_HANDLE *h);
/* The model's display name, "Unknown" for another model, a null handle (ERR_BAD_PARAMETERS) or
 * an unreadable "Unique" (ERR_EXEC_FAILED). */
const char *ebox_9705_unique_get(EBOX_HANDLE *h);
/* 1, or 0 (also when the unit is already in the asked state: nothing is pressed). */
int ebox_9705_power_control(EBOX_HANDLE *h, int on);
/* 1, or 0 (modes 0, 1, 2 and 5). */
int ebox_9705_led_raid_ready_control(EBOX_HANDLE *h, int mode);
/* 1, or 0 (index 0 to 4; status EBOX_DISK_STATUS_ON or _OFF). */
int ebox_9705_led_disk_status_control(EBOX_HANDLE *h, int status, unsigned index);
/* 1, or 0 (status EBOX_DISK_STATUS_ON or _OFF). */
int ebox_9705_led_disk_status_all_control(EBOX_HANDLE *h, int status);
/* 1, or 0 (speed levels 1 to 9). */
int ebox_9705_fan_control(EBOX_HANDLE *h, int speed);
/* Flagged supplies (bit 0 supply 1, bit 1 supply 2 in *status), 255 in the error-handling
 * state, 0 when off, -1 on failure. */
int ebox_9705_redandant_power_stat_get(EBOX_HANDLE *h, int *status);
/* 1 when the three writes of the pulse succeeded, or 0. */
int ebox_9705_psu_buzzer_mute(EBOX_HANDLE *h);
/* 1 (also when the button is already in the asked state), or 0 (disable 0 or 1). */
int ebox_9705_power_btn_disable_set(EBOX_HANDLE *h, int disable);
/* 1 disabled, 0 not (also in the error-handling state), -1 on failure. */
int ebox_9705_is_powerbtn_disabled(EBOX_HANDLE *h);
/* The switch bit (0 or 1), -2 in the error-handling state, -1 on failure. */
int ebox_9705_switch_mode_get(EBOX_HANDLE *h);
/* 1, or 0 (also in the error-handling state). */
int ebox_9705_deep_sleep_led_ctl(EBOX_HANDLE *h, int on);
/* 1, or 0 (also in the error-handling state). */
int ebox_9705_led_disk_light(EBOX_HANDLE *h, int on);

/* Chip family 3xxx (3726, 3826): one output word, read back from status pins. Most failures are
 * logged rather than recorded: error codes are set only by ReadGpio, WriteGpio and the 3826
 * functions. Setters return 1 on success and 0 on failure, 1 in the error-handling state
 * without touching the chip, and 0 for a unit that is off (its word cannot be assembled). */
/* The command address of pin: pin << 7. */
unsigned ebox_3xxx_gpio_addr_get(EBOX_HANDLE *h, unsigned pin);
/* 1 with the pin's value in *value, or 0 (ERR_BAD_PARAMETERS, ERR_EXEC_FAILED). */
int ebox_3xxx_read_gpio(EBOX_HANDLE *h, unsigned pin, unsigned *value);
/* 1 when the word was written, or 0 (ERR_BAD_PARAMETERS, ERR_EXEC_FAILED). */
int ebox_3xxx_write_gpio(EBOX_HANDLE *h, unsigned word);
/* 1 with the output word assembled from the status pins in *word, or 0 (a null argument, an
 * unreadable key or pin, a unit that is off). */
int ebox_3xxx_all_input_info_get(EBOX_HANDLE *h, unsigned *word);
/* 1 on (also in the error-handling state), 0 off, -1 when it cannot be read; from *inputs when
 * given. */
int ebox_3xxx_is_power_on(EBOX_HANDLE *h, unsigned *inputs);
/* Mask of failed fans voted over three samples, 0 for none (also when off or in the
 * error-handling state), -1 when it cannot be read; a fan count of 0 or less as it is. */
int ebox_3xxx_which_fan_err(EBOX_HANDLE *h, unsigned *inputs);
/* 1 when the one fan failed, 0 when not (also in the error-handling state), -1 when the first
 * sample cannot be read. */
int ebox_3xxx_which_fan_err_single(EBOX_HANDLE *h, unsigned *inputs);
/* A fan speed level: EBOX_FAN_HIGH in the error-handling state, EBOX_FAN_STOP when off, the fan
 * has failed or the pins cannot be read. */
int ebox_3xxx_fanspeed_get(EBOX_HANDLE *h);
/* The model's display name, "Unknown" for another model, a null handle or an unreadable
 * "Unique". */
const char *ebox_3xxx_unique_get(EBOX_HANDLE *h);
/* 1, or 0 (also when the unit is already in the asked state: nothing is pressed). */
int ebox_3xxx_power_control(EBOX_HANDLE *h, int on);
/* 1, or 0 (modes 0, 1 and 2). */
int ebox_3xxx_led_raid_ready_control(EBOX_HANDLE *h, int mode);
/* 1, or 0 (index below the chip's disks; status EBOX_DISK_STATUS_ON or _OFF). */
int ebox_3xxx_led_disk_status_control(EBOX_HANDLE *h, int status, unsigned index);
/* 1, or 0 (status EBOX_DISK_STATUS_ON or _OFF). */
int ebox_3xxx_led_disk_status_all_control(EBOX_HANDLE *h, int status);
/* 1, or 0 (speed levels 1 to 9). */
int ebox_3xxx_fan_control(EBOX_HANDLE *h, int speed);
/* Flagged supplies (bit 0 supply 1, bit 1 supply 2 in *status; read also when off), 255 in the
 * error-handling state, -1 on failure. */
int ebox_3xxx_redandant_power_stat_get(EBOX_HANDLE *h, int *status);
/* 1 when the three writes of the pulse succeeded, or 0. */
int ebox_3xxx_psu_buzzer_mute(EBOX_HANDLE *h);
/* 1 (also when the button is already in the asked state), or 0 (ERR_BAD_PARAMETERS for a null
 * handle, 0x2D00 without IsPowerBtnDisabled, ERR_EXEC_FAILED for a failed Wait or Signal). */
int ebox_3826_power_btn_disable_set(EBOX_HANDLE *h, int disable);
/* 1 disabled, 0 not (also in the error-handling state), -1 on failure (ERR_BAD_PARAMETERS for a
 * null handle). */
int ebox_3826_is_powerbtn_disabled(EBOX_HANDLE *h);
/* The switch bit (0 or 1), -2 in the error-handling state (ERR_EXEC_FAILED), -1 on failure
 * (ERR_BAD_PARAMETERS for a null handle). */
int ebox_3826_switch_mode_get(EBOX_HANDLE *h);

VLIBC_END_DECLS

#endif
