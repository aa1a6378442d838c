// Shared state of the boot lock and the boot mounts.
#pragma once

namespace velshw::boot {

// True when the calling process holds the boot lock.
bool LockHeld();

} // namespace velshw::boot
