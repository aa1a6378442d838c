// Every fixed path of this library.
#pragma once

// Boot-partition lock and mounts.
#define VELSHW_PATH_INSTALL_FLAG "/proc/sys/kernel/vels_install_flag"
#define VELSHW_PATH_BOOT_MOUNT "/tmp/bootmnt"
#define VELSHW_PATH_EFI_MOUNT "/boot/efi"
#define VELSHW_DEV_BOOT1 "/dev/velsboot1"
#define VELSHW_DEV_BOOT2 "/dev/velsboot2"
#define VELSHW_DEV_ALI_BOOT1 "/dev/sda1"
#define VELSHW_DEV_ALI_BOOT2 "/dev/sda2"
#define VELSHW_TOOL_MKDIR "/bin/mkdir"
#define VELSHW_PATH_MOUNTS "/proc/self/mounts"

// Disk identification and the hardware version.
#define VELSHW_DEV_SYS_RAID "/dev/md0"
#define VELSHW_DEV_DIR "/dev"
#define VELSHW_PATH_HW_VERSION "/proc/sys/kernel/vels_hw_version"

// System status dump.
#define VELSHW_TOOL_SYSTEM_DUMP "/usr/vels/sbin/vels_system_dump"

// Expansion units.
#define VELSHW_DEV_BIOS "/dev/velsbios"
#define VELSHW_PATH_SCSI_HOST "/sys/class/scsi_host/"
#define VELSHW_PATH_EUNITSEQ "/tmp/eunitseq"
#define VELSHW_EBOX_GPIO_FILE "vels_pm_gpio"
#define VELSHW_EBOX_INFO_FILE "vels_pm_info"
