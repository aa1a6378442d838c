// Every fixed path of this library.
#pragma once

#include <vlibc/system_paths.h>

// The sealed key store on the mounted boot partition, and what replaces it while it is written.
#define VAULT_PATH VLIBC_PATH_BOOT_MOUNT "/Sone.9"
#define VAULT_PATH_NEW VLIBC_PATH_BOOT_MOUNT "/Sone.9.new"
// The processor description whose steady lines made the legacy key.
#define VAULT_PATH_CPUINFO "/proc/cpuinfo"
