// Every fixed path of this library.
#pragma once

#include <vlibc/system_paths.h>

// Boot-partition lock and mounts.
#define VELSHW_PATH_INSTALL_FLAG "/proc/sys/kernel/vels_install_flag"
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

// Disk compatibility database, disk-action database, drive bundles.
#define VELSHW_DIR_DISK_COMPAT "/var/lib/disk-compatibility/"
#define VELSHW_DIR_DISK_ACTION "/var/lib/diskaction/"
#define VELSHW_PATH_DRIVE_ATTR_DB "/var/lib/drive_attribute/drive_attribute.db"
#define VELSHW_PATH_DRIVE_ATTR_DB_TMP "/tmp/drive_attribute.db"
#define VELSHW_NAME_DRIVE_ATTR_DB "drive_attribute.db"
#define VELSHW_NAME_DISK_ACTION_DB "diskaction.xml"
#define VELSHW_NAME_DISK_ACTION_CUSTOM "%s_diskaction_custom.xml"
#define VELSHW_XPATH_DISK_ACTION "/disk_control/disk"
#define VELSHW_XPATH_DISK_ACTION_CUSTOM "/disk_control_custom/disk"

// Expansion units.
#define VELSHW_DEV_BIOS "/dev/velsbios"
#define VELSHW_PATH_SCSI_HOST "/sys/class/scsi_host/"
#define VELSHW_PATH_EUNITSEQ "/tmp/eunitseq"
#define VELSHW_EBOX_GPIO_FILE "vels_pm_gpio"
#define VELSHW_EBOX_INFO_FILE "vels_pm_info"

// Attribute cache of the storage service, disk-status debug, SCT support.
#define VELSHW_DIR_DISK_CACHE "/run/velsstorage/disks/"
#define VELSHW_FMT_DISK_CACHE_STR "/run/velsstorage/disks/%s/%s"
#define VELSHW_FMT_DISK_LOCK "/run/velsstorage/disks/%s/.lock.%s"
#define VELSHW_PATH_DISK_STATUS_DEBUG "/tmp/.disk_status_debug"
#define VELSHW_TOOL_SG_SAT_IDENTIFY "/usr/vels/bin/sg_sat_identify"
#define VELSHW_TOOL_VELSSTORAGE "/usr/vels/sbin/velsstorage"

// Kernel files of disks and hosts.
#define VELSHW_DIR_SYS_BLOCK "/sys/block"
#define VELSHW_FMT_SYS_BLOCK_SIZE "/sys/block/%s/size"
#define VELSHW_FMT_SYS_BLOCK_MODEL "/sys/block/%s/device/model"
#define VELSHW_FMT_SYS_BLOCK_VENDOR "/sys/block/%s/device/vendor"
#define VELSHW_FMT_SYS_BLOCK_ROTATIONAL "/sys/block/%s/queue/rotational"
#define VELSHW_FMT_SYS_BLOCK_STATE "/sys/block/%s/device/state"
#define VELSHW_FMT_SYS_BLOCK_DEV "/sys/block/%s/dev"
#define VELSHW_FMT_SYS_BLOCK_SLAVES "/sys/block/%s/slaves/"
#define VELSHW_FMT_SYS_BLOCK_GLOB "/sys/block/%s*"
#define VELSHW_FMT_SYS_BLOCK_EXACT "/sys/block/%s"
#define VELSHW_FMT_SYS_PROC_NAME "/sys/block/%s/device/../../scsi_host/host*/proc_name"
#define VELSHW_FMT_SYS_ATA_PORT_NO "/sys/block/%s/../../../../../ata_port/ata*/port_no"
#define VELSHW_DIR_SYS_SCSI_HOST "/sys/class/scsi_host/"
#define VELSHW_FMT_SCSI_HOST_PM_INFO "/sys/class/scsi_host/%s/vels_pm_info"
#define VELSHW_PATH_PROC_DEVICES "/proc/devices"
#define VELSHW_PATH_EXTENSION_PORTS "/etc.defaults/extensionPorts"
#define VELSHW_PATH_ADAPTER_CARDS "/usr/vels/etc/adapter_cards.conf"
#define VELSHW_DIR_SYS_DEVICES "/sys/devices"

// Disk temperature and SCT.
#define VELSHW_TOOL_SG_RAW "/usr/vels/bin/sg_raw"

// Disk enumeration.
#define VELSHW_PATH_ENUM_DETAIL_LIST "/tmp/enumlist_det"
#define VELSHW_PATH_DISK_ERASING "/tmp/diskerasingpid"
#define VELSHW_PROC_SCEMD "scemd"

// BIOS driver, the board's micro-controller and hardware control.
#define VELSHW_DEV_UART2 "/dev/ttyS1"
#define VELSHW_PATH_HWCTL_DEBUG "/tmp/hwexternalctl_dbg"
