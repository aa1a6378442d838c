// The hook runner: the pre- and post-update tables, each hook in a child of its own.
#include <updt/hook.h>
#include <velsha/vqx.h>
#include <vlibc/file.h>
#include <vlibc/proc.h>

#include "updt_builds.h"
#include "updt_log.h"
#include "updt_paths.h"

#include <cstdlib>
#include <sys/wait.h>

namespace {

const UPDT_HOOK_ENTRY kPreHooks[] = {
    {0, UPDTHookVQXPrepare, UPDT_HOOK_KIND_HARD},
    {0, UPDTHookHAPatchAisLegacy, UPDT_HOOK_KIND_HARD},
    {0, UPDTHookHAPatchAis, UPDT_HOOK_KIND_HARD},
    {0, UPDTHookCopyHAInfo, UPDT_HOOK_KIND_HARD},
    {23722, UpdateVelsPKIVaultKey, UPDT_HOOK_KIND_SOFT},
    {25000, UPDTHookSyncKPTI, UPDT_HOOK_KIND_HARD},
    {0, nullptr, 0},
};

const UPDT_HOOK_ENTRY kPostHooks[] = {
    {0, UPDTHookVQXRollback, UPDT_HOOK_KIND_HARD},
    {0, nullptr, 0},
};

unsigned int RunningBuild() {
    char build[16] = {};
    if (updt::RunningBuildRead(build, sizeof build) <= 0) {
        UPDT_LOG_ERR("Failed to get buildnum from %s", VLIBC_PATH_VERSION);
        build[0] = '\0';
    }
    return static_cast<unsigned int>(strtol(build, nullptr, 10));
}

} // namespace

namespace {

using Hook = int (*)(void);

int CallHook(void *hook) {
    return (*static_cast<Hook *>(hook))();
}

} // namespace

extern "C" int UPDTHookForkRun(int (*hook)(void)) {
    if (hook == nullptr)
        return -1;
    Hook h = hook;
    VLIBC_PROC_CHILD child{nullptr, nullptr, CallHook, &h, PROC_FORK_NULL_STDIO, -1};
    const int status = VLIBCProcRunWait(&child);
    if (status == VLIBC_PROC_NOT_STARTED) {
        UPDT_LOG_ERR("fork failed");
        return -1;
    }
    // A hook whose end is unknown, or that was killed, did not succeed.
    if (status < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

extern "C" int UPDTHookRunEntry(const UPDT_HOOK_ENTRY *entry, unsigned int build) {
    if (entry == nullptr) {
        UPDT_LOG_ERR("bad parameter");
        return -1;
    }
    if (entry->version != 0) {
        if (entry->version < build)
            return 0;
        UPDT_LOG_ERR("execute hook action for version: %d", static_cast<int>(entry->version));
    }
    int r = UPDTHookForkRun(entry->hook);
    if (r != 0)
        UPDT_LOG_ERR("failed to execute action: %d", static_cast<int>(entry->version));
    return r;
}

extern "C" int UPDTHookRunType(int type) {
    const unsigned int build = RunningBuild();
    if (type == UPDT_HOOK_TYPE_PRE) {
        for (const UPDT_HOOK_ENTRY *e = kPreHooks; e->hook != nullptr; e++) {
            int r = UPDTHookRunEntry(e, build);
            if (r != 0 && e->kind == UPDT_HOOK_KIND_HARD) {
                UPDT_LOG_ERR("upgrade flow is interruptted by hard type pre-hook, err=%d", r);
                return r;
            }
        }
        return 0;
    }
    for (const UPDT_HOOK_ENTRY *e = kPostHooks; e->hook != nullptr; e++) {
        int r = UPDTHookRunEntry(e, build);
        if (r != 0)
            UPDT_LOG_ERR("post-hook of version %d failed, err=%d", static_cast<int>(e->version), r);
    }
    return 0;
}

extern "C" int UPDTHookVQXRollback(void) {
    if (VQXIsRunning() <= 0)
        return 0;
    int r = VQXUpgradePrepareRollback();
    if (r != 0) {
        UPDT_LOG_ERR("Failed to rollback upgrade prepare, ret: %d", r);
        return -1;
    }
    return 0;
}
