// Readers of the kernel's fixed files (/sys, /proc) with the root they read under given by the
// caller: the public functions pass the real root "/", tests a directory of their own, so that
// fabricated kernel trees need no sandbox. The device-mapper slave listing also takes its wait
// between attempts, so that tests do not sleep through the retries.
#pragma once

#include <vlibc/list.h>

#include "velshw_under_root.h"

namespace velshw {

int DiskModelGet(const char *szDisk, char *szModel, int cbModel, const char *root);
int DiskVendorRead(const char *szDisk, char *szVendor, int cbVendor, const char *root);
int DiskIsSSD(const char *szDevPath, const char *root);
int DiskIsMv1475Driver(const char *szDevPath, const char *root);
int DiskIsMvSocDriver(const char *szDevPath, const char *root);
int DiskIsDeviceMapper(const char *szDevice, const char *root);
// The open test still opens the real /dev/<name>: only the hosts' files are read under root.
int EunitDiskListGet(int blOpenTest, char *szBuf, int cbBuf, const char *root);

using SleepFn = void (*)(unsigned seconds);
inline constexpr int kDmSlavesAttempts = 22;

int DiskDmSlavesGet(const char *szDevice, VLIBSZLIST **ppslDiskList, SleepFn wait,
                    const char *root);

} // namespace velshw
