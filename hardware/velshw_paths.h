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

// Disk identification and the hardware version.
#define VELSHW_DEV_SYS_RAID "/dev/md0"
#define VELSHW_DEV_DIR "/dev"
#define VELSHW_PATH_HW_VERSION "/proc/sys/kernel/vels_hw_version"

// System status dump.
#define VELSHW_TOOL_SYSTEM_DUMP "/usr/vels/sbin/vels_system_dump"

// Disk compatibility database, disk-action database, drive bundles.
#define VELSHW_PATH_VELSINFO "/etc.defaults/velsinfo.conf"
#define VELSHW_PATH_VERSION "/etc.defaults/VERSION"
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

// Disk temperature and SCT.
#define VELSHW_TOOL_SG_RAW "/usr/vels/bin/sg_raw"
#define VELSHW_DIR_STORAGE_DISKS "/run/velsstorage/disks/"

// Disk enumeration.
#define VELSHW_PATH_ENUM_DETAIL_LIST "/tmp/enumlist_det"
#define VELSHW_PATH_DISK_ERASING "/tmp/diskerasingpid"
#define VELSHW_DIR_SYS_BLOCK "/sys/block"
#define VELSHW_PROC_SCEMD "scemd"
