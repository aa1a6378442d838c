// Every fixed path of this library.
#pragma once

#include <vlibc/system_paths.h>

// Running state and role.
#define HA_PATH_RUNNING "/tmp/.ha.running"
#define HA_PATH_NOT_RUNNING "/tmp/.ha.not.running"
#define HA_PATH_ROLE_ACTIVE "/tmp/ha_role_active"
#define HA_PATH_COROSYNC_PID "/var/run/corosync.pid"
#define HA_PATH_PACEMAKER_PID "/var/run/pacemaker.pid"
#define HA_PATH_NODE_STATUS "/tmp/ha/ha_node_status"

// Configuration and its cache.
#define HA_PATH_CONF "/usr/vels/etc/packages/Pairmont/ha.conf"
#define HA_PATH_CONF_CACHE "/tmp/.ha.conf"
#define HA_PATH_CONF_PACKAGE "/var/packages/Pairmont/target/etc/ha.conf"
#define HA_PATH_CP "/bin/cp"

// Status files, cluster addresses, the cluster tools.
#define HA_PATH_STATUS "/tmp/.ha.status"
#define HA_PATH_PASSIVE_BINDING "/tmp/.ha_passive_is_binding"
#define HA_PATH_IP_LOCAL "/var/lib/ha//ip.local"
#define HA_PATH_IP_REMOTE "/var/lib/ha//ip.remote"
#define HA_PATH_PKG_SBIN "/var/packages/Pairmont/target/sbin"
#define HA_PATH_PKG_USR_BIN "/var/packages/Pairmont/target/usr/bin"
#define HA_PATH_OCF_ROOT "/var/packages/Pairmont/target/lib/ocf/"
#define HA_PATH_CRM_RESOURCE HA_PATH_PKG_SBIN "/crm_resource"

// Utilities: locks, host names, safe mode, priority, serial numbers.
#define HA_PATH_LOCK_DIR "/tmp/ha/"
#define HA_PATH_HOSTNAME_TMP "/tmp/.ha.hostname.original"
#define HA_PATH_HOSTNAME_VAR "/var/lib/ha/ha.hostname.original"
#define HA_PATH_SAFE_MODE "/var/lib/ha/ha.safemode.info"
#define HA_PATH_PROC_CMDLINE "/proc/%d/cmdline"
#define HA_PATH_OOM_SCORE_ADJ "/proc/self/oom_score_adj"
#define HA_PATH_OOM_ADJ "/proc/self/oom_adj"
#define HA_PATH_KERNEL_SERIAL "/proc/sys/kernel/vels_serial"
#define HA_PATH_KERNEL_CUSTOM_SERIAL "/proc/sys/kernel/vels_custom_serial"

// The virtual-machine cluster.
#define VQX_PATH_INFO "/usr/vels/etc/vqx/vqxinfo.conf"
#define VQX_PATH_INCOMPATIBLE_UPGRADING "/usr/vels/etc/vqx/incompatible.upgrading"
#define VQX_PATH_RECORD_OVERRIDE "/tmp/vqx.compatibility.record.overwrite.qc"
#define VQX_PATH_FORCE_INCOMPATIBLE "/tmp/.vqx.force.incompatible.upgrade"
#define VQX_PATH_TOOL "/var/packages/Hypertane/target/bin/velsvqxtool"
#define VQX_PATH_PREPARE_SYSTEM "/usr/vels/bin/velsvqxupgradeprepare"
#define VQX_PATH_PREPARE_PACKAGE "/var/packages/Hypertane/target/bin/velsvqxupgradeprepare"
#define VQX_PATH_GUEST "/var/packages/Hypertane/target/bin/velsvqxguest"
