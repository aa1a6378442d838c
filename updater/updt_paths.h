// Every fixed path of this library.
#pragma once

#include <vlibc/system_paths.h>

// Report files read by the upgrade machinery.
#define UPDT_PATH_PROGRESS "/tmp/update.progress"
#define UPDT_PATH_MESSAGE "/tmp/update.message"
#define UPDT_PATH_UPDATE_LOG "/var/log/velsupdate.log"

// Start-up and the road of one update.
#define UPDT_PATH_INITRD "/initrd"
#define UPDT_PATH_DISABLE_NCQ "/usr/vels/etc/rc.d/J30DisableNCQ.sh"
#define UPDT_PATH_TMPROOT "/tmpRoot"
#define UPDT_PATH_PGSQL_DUMP_SCRIPT "/tmp/.@DDPGDUMP.sh"
#define UPDT_TOOL_SH "/bin/sh"
#define UPDT_TOOL_CP "/bin/cp"
#define UPDT_TOOL_RM "/bin/rm"
#define UPDT_TOOL_UMOUNT "/bin/umount"

// Version records, the system partition and its disk.
#define UPDT_PATH_SYS_RAID_DEVICE "/dev/md0"
#define UPDT_SYS_DISK "/dev/sda"
#define UPDT_TOOL_SYNC "/bin/sync"

// Boot-partition patch: backup, install, verification and the recovery copy.
#define UPDT_TOOL_MKDIR "/bin/mkdir"
#define UPDT_TOOL_GREP "/bin/grep"
#define UPDT_TOOL_CKSUM "/usr/bin/cksum"
#define UPDT_BOOT_BACKUP_DIR "velsb@ckup"
#define UPDT_PATH_BOOT_CKSUM_TMP "/tmp/checksum.vels.tmp"
#define UPDT_PATH_CKSUM_RECOVER "/tmp/checksum.vels.recover"
#define UPDT_PATH_RECOVER_PATCH_DIR "/.vels/patch"
// A boot file being replaced is written beside the old one under this prefix and then renamed
// over it; a name of this form found on a boot partition is what a cut run left.
#define UPDT_BOOT_TEMP_PREFIX ".updt-new."

// Payload extraction, the root partition, boot loader and BIOS.
#define UPDT_TOOL_MOUNT "/bin/mount"
#define UPDT_TOOL_MV "/bin/mv"
#define UPDT_TOOL_XZ "/usr/bin/xz"
#define UPDT_TOOL_INSMOD "/sbin/insmod"
#define UPDT_TOOL_RMMOD "/sbin/rmmod"
#define UPDT_PATH_DEV_NULL "/dev/null"
#define UPDT_PATH_TMP_DIR "/tmp"
#define UPDT_PATH_BIOS_VERSION "/sys/class/dmi/id/bios_version"
#define UPDT_PATH_MODULES_DIR "/lib/modules"
#define UPDT_PATH_DEV_MEM "/dev/mem"
#define UPDT_PATH_DEV_PHY_ALLOC "/dev/phy_alloc"

// Update hooks: the HA package in its new and old layout, its working files, the KPTI exchange.
#define UPDT_PATH_HA_INFO "/var/packages/Pairmont/INFO"
#define UPDT_TOOL_HA_NEW "/var/packages/Pairmont/target/sbin/velsha"
#define UPDT_TOOL_HA_OLD "/usr/vels/velsha/sbin/velsha"
#define UPDT_TOOL_HA_LINK_NEW "/usr/local/bin/velsha"
#define UPDT_PATH_HA_AIS_NEW "/var/packages/Pairmont/target/sbin/handle_ais.sh"
#define UPDT_PATH_HA_AIS_OLD "/usr/vels/velsha/sbin/handle_ais.sh"
#define UPDT_OPT_HA_RSYNC_PW_NEW "--password-file=/var/packages/Pairmont/etc/confsync/rsync.pw"
#define UPDT_OPT_HA_RSYNC_PW_OLD "--password-file=/usr/vels/velsha/etc/confsync/rsync.pw"
#define UPDT_PATH_HA_AIS_WORK "/tmp/ha/handle_ais.sh"
#define UPDT_FMT_HA_RSYNC_DEST "root@%s::velsha_root"
#define UPDT_PATH_HA_INFO_HD_TMP "/tmp/ha/info_hd.remote"
#define UPDT_PATH_HA_INFO_HD "/var/lib/ha/info_hd.remote"
#define UPDT_FMT_HA_WEBAPI_RETURN "/tmp/ha/ha.webapi.return.%d"
#define UPDT_TOOL_SED "/bin/sed"
#define UPDT_TOOL_RSYNC "/usr/bin/rsync"
#define UPDT_TOOL_CRM_NODE_LEGACY "/bin/crm_node"
#define UPDT_TOOL_CRM_NODE_NEW "/usr/local/bin/crm_node"
#define UPDT_TOOL_CRM_NODE_OLD "/usr/bin/crm_node"
#define UPDT_TOOL_WEBAPI "/usr/vels/bin/velswebapi"
#define UPDT_FMT_PKG_PKI_LIB "/var/packages/%s/target/lib/%s"

// The pre-check: message tables, the verdict for the upgrade machinery, what it looks at.
#define UPDT_FMT_MESSAGE_TABLE "%s/texts/%s/strings"
#define UPDT_PATH_CUSTOMIZED_REASON "/tmp/customized_reason"
// Below a volume's path.
#define UPDT_PATH_ISCSI_TRG_LUN_CONF "/@iSCSITrg/iscsi_lun.conf"
#define UPDT_PATH_ISCSI_LUN_CONF "/@iSCSI/LUN/iscsi_lun.conf"
#define UPDT_TOOL_PKG "/usr/vels/bin/velspkg"
#define UPDT_PATH_SKIP_DR_CHECK "/tmp/.skip_dr_upgrade_check"
#define UPDT_TOOL_DVXOCTL "/var/packages/Docker/target/tool/dvxoctl"
#define UPDT_PATH_VIDMERE_INFO "/var/packages/Vidmere/INFO"
#define UPDT_PATH_TABULON_INFO "/var/packages/Tabulon/INFO"
#define UPDT_PATH_NIMBREL_INFO "/var/packages/Nimbrel/INFO"
#define UPDT_FMT_PKG_ENABLED "/var/packages/%s/enabled"
#define UPDT_PATH_VOLUME_PREFIX "/volume"
#define UPDT_NAME_DISK_COMPAT_TAR "DiskCompatibilityDB.tar"
#define UPDT_GLOB_DISK_COMPAT_VERSION "disk-compatibility/*.version"
#define UPDT_PATH_DISK_COMPAT_DIR "/var/lib/disk-compatibility/"
#define UPDT_TOOL_TAR "/bin/tar"

// Reboot and power-off.
#define UPDT_PATH_SCEMD_PID "/var/run/scemd.pid"
#define UPDT_TOOL_REBOOT "/sbin/reboot"
#define UPDT_TOOL_POWEROFF "/sbin/poweroff"
#define UPDT_TOOL_HALT "/sbin/halt"
#define UPDT_TOOL_LN "/bin/ln"

// Flash (MTD) partition update.
#define UPDT_TOOL_DD "/bin/dd"
#define UPDT_FLASH_BACKUP_DIR "b@ckup"
#define UPDT_PATH_MTD_PREFIX "/dev/mtd"
#define UPDT_PATH_MSYS_MTD0 "/dev/mtd0"
#define UPDT_PATH_IMAGE_BUFFER "/tmp/imgbuff.tmp"
