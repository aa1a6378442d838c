// Making the boot partition that holds the vault available, under the boot lock.
#include <velsvault/vault.h>

#include <velshw/boot_lock.h>

namespace {
constexpr int kAttempts = 5;
} // namespace

extern "C" bool VaultOpen(void) {
    for (int i = 0; i < kAttempts; i++) {
        if (VELSBootMountCtl(nullptr, 1) == 0)
            return true;
        VELSBootMountCtl(nullptr, 0);
    }
    return false;
}

extern "C" bool VaultClose(void) {
    for (int i = 0; i < kAttempts; i++)
        if (VELSBootMountCtl(nullptr, 0) == 0)
            return true;
    return false;
}
