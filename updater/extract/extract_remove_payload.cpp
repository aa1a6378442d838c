// UPDTRemovePayload: the payload targets under the volume path, removed after a failed update.
#include <updt/extract.h>
#include <updt/updater.h>
#include <vlibc/proc.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "updt_log.h"
#include "updt_paths.h"

namespace {

struct Target {
    const char *name;
    bool tree; // removed with "/bin/rm -rf", else unlinked
};

// In this order: the root-file-system payload in both forms, then the package payloads.
constexpr Target kTargets[] = {
    {"VelsUpgrade.tar", false},
    {"VelsUpgrade.tar.gz", false},
    {"VelsUpgradePackages", true},
    {"VelsUpgradeIndexdb.txz", false},
    {"VelsUpgradeVelshdpackImg.txz", false},
    {"sas_fw_upgrade_tool", true},
};

} // namespace

extern "C" int UPDTRemovePayload(void) {
    for (const Target &t : kTargets) {
        char path[4096];
        snprintf(path, sizeof(path), "%s/%s", gUPDTVolumePath, t.name);
        struct stat st;
        if (lstat(path, &st) != 0)
            continue;
        if (!t.tree) {
            if (unlink(path) != 0)
                UPDT_LOG_ERR("unlink %s fail [%m]", path);
        } else if (VLIBCExecl(UPDT_TOOL_RM, PROC_FORK_STD, "-rf", path,
                              static_cast<const char *>(nullptr)) != 0) {
            UPDT_LOG_ERR("remove %s fail [%m]", path);
        }
    }
    return 0;
}
