// The device-mapper slave listing with its wait between attempts given by the caller, so that
// tests do not sleep through the retries.
#pragma once

#include <vlibc/list.h>

namespace velshw {

using SleepFn = void (*)(unsigned seconds);
inline constexpr int kDmSlavesAttempts = 22;

int DiskDmSlavesGet(const char *szDevice, VLIBSZLIST **ppslDiskList, SleepFn wait);

} // namespace velshw
