// Shared state of the boot lock and the boot mounts.
#pragma once

namespace velshw::boot {

// The source name the boot lock's "%s(%d): " messages carry, whichever file logs them.
inline constexpr const char *kLogSource = "boot/boot_lock";

// True when the calling process holds the boot lock.
bool LockHeld();

} // namespace velshw::boot
