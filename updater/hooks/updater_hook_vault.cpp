// Pre-update hook: a key vault that still opens only with the legacy key is sealed again under
// the current one.
#include <updt/hook.h>
#include <velsvault/vault.h>

#include "updt_log.h"
#include "updt_paths.h"

#include <cstdio>
#include <sodium.h>
#include <unistd.h>

namespace {

// Packages that carried their own copy of the key library, which must now use the system's.
const char *const kPkiPackages[] = {"Docker", "Hypertane", "Postvane-Server", "SwiftlenServer"};
const char *const kPkiLibraries[] = {"libvelspki.so", "libvelspki.so.6"};

void RemovePackagedPkiLibraries() {
    for (const char *package : kPkiPackages)
        for (const char *library : kPkiLibraries) {
            char path[4096];
            snprintf(path, sizeof path, UPDT_FMT_PKG_PKI_LIB, package, library);
            unlink(path);
        }
}

int Rekey() {
    if (VaultIsCurrent()) {
        UPDT_LOG_ERR("new vault, skip update");
        return 0;
    }
    unsigned char buf[VAULT_PLAIN_SIZE];
    int result = 0;
    if (!VaultLoadLegacy(buf, sizeof buf)) {
        UPDT_LOG_ERR("UpdateVelsPKIVaultKey fail (load)");
        result = -1;
    } else if (!VaultFlush(buf, sizeof buf)) {
        UPDT_LOG_ERR("UpdateVelsPKIVaultKey fail (flush)");
        result = -1;
    } else {
        RemovePackagedPkiLibraries();
    }
    sodium_memzero(buf, sizeof buf);
    return result;
}

} // namespace

extern "C" int UpdateVelsPKIVaultKey(void) {
    if (sodium_init() < 0)
        return -1;
    int result;
    if (!VaultOpen()) {
        UPDT_LOG_ERR("UpdateVelsPKIVaultKey fail (open)");
        result = -1;
    } else {
        result = Rekey();
    }
    if (!VaultClose())
        UPDT_LOG_ERR("UpdateVelsPKIVaultKey fail (close)");
    return result;
}
