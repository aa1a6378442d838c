// Every fixed path of the core support library.
#pragma once

#include <vlibc/system_paths.h>

// Named lock files (the directory is the appliance's; the library does not create it).
#define VLIBC_PATH_LOCK_DIR "/run/velssdk/lock/"

// Feature flags: the flags' marker files.
#define VLIBC_PATH_MARKER_DUALHEAD "/tmp/.dualhead"
#define VLIBC_PATH_MARKER_NOT_DUALHEAD "/tmp/.not.dualhead"
#define VLIBC_PATH_MARKER_SYSTEMDR_RUNNING "/tmp/.systemdr.running"
#define VLIBC_PATH_MARKER_SYSTEMDR_NOT_RUNNING "/tmp/.systemdr.not.running"

// Service configuration files ("%s" is the service name).
#define VLIBC_PATH_SERVICECFG_DIR "/usr/vels/etc/velsservice.d"
#define VLIBC_PATH_SERVICECFG_ERROR_DIR "/usr/vels/etc/velsservice.d/error"
#define VLIBC_PATH_SERVICECFG_DEFAULT_FMT "/usr/vels/etc/velsservice.d/%s.cfg"
#define VLIBC_PATH_SERVICECFG_OVERRIDE_FMT "/usr/vels/etc/velsservice.override/%s.cfg"
#define VLIBC_PATH_SERVICECFG_RUNTIME_FMT "/run/velsservice/service/%s.cfg"

// Process helpers and queries.
#define VLIBC_PATH_DEV_NULL "/dev/null"
#define VLIBC_PATH_PROC "/proc"
#define VLIBC_PATH_PROC_CMDLINE_FMT "/proc/%u/cmdline"
#define VLIBC_PATH_PROC_STAT_FMT "/proc/%u/stat"
#define VLIBC_PATH_PROC_CGROUP_FMT "/proc/%d/cgroup"

// File systems, volumes and partitions.
#define VLIBC_PATH_PROC_MOUNTS "/proc/mounts"
#define VLIBC_PATH_VOLUME_TABLE "/run/velsstorage/volumetab"
#define VLIBC_PATH_GLUSTER_CONF "/var/packages/Brickmont/etc/velsgluster.conf"
#define VLIBC_TOOL_SFDISK "/sbin/sfdisk"

// Device identity digests.
#define VLIBC_PATH_INTERNAL_NETIF_NUM "/proc/sys/kernel/vels_internal_netif_num"
#define VLIBC_PATH_MAC_ADDRESSES "/proc/sys/kernel/vels_mac_addresses"

// Unit serial numbers.
#define VLIBC_PATH_SERIAL "/proc/sys/kernel/vels_serial"
#define VLIBC_PATH_CUSTOM_SERIAL "/proc/sys/kernel/vels_custom_serial"
#define VLIBC_PATH_CHASSIS_SERIAL "/tmp/vels-chassis-serial-number"
#define VLIBC_PATH_DVXO_SERIAL "/usr/vels/etc/velsdvxo/serial"
