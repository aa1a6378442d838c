// Every fixed path of this library.
#pragma once

// The sealed key store on the mounted boot partition, and what replaces it while it is written.
#define VAULT_PATH "/tmp/bootmnt/Sone.9"
#define VAULT_PATH_NEW "/tmp/bootmnt/Sone.9.new"
#define VAULT_DIR "/tmp/bootmnt"
// The processor description whose steady lines made the legacy key.
#define VAULT_PATH_CPUINFO "/proc/cpuinfo"
