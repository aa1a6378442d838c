// HASetCrmEnv: PATH and OCF_ROOT for the cluster tools and resource agents; the IP restart.
#include <velsha/ha.h>

#include <vlibc/proc.h>

#include "velsha_internal.h"
#include "velsha_log.h"
#include "velsha_paths.h"

#include <cstdlib>
#include <string>

namespace {

// Empty elements mean the current directory: never on root's PATH.
std::string DropEmptyElements(const std::string &path) {
    std::string out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t colon = path.find(':', start);
        if (colon == path.npos)
            colon = path.size();
        if (colon > start) {
            if (!out.empty())
                out += ':';
            out.append(path, start, colon - start);
        }
        start = colon + 1;
    }
    return out;
}

} // namespace

extern "C" int HASetCrmEnv(void) {
    try {
        std::string old;
        if (HAGetEnv("PATH", old) < 0) {
            HA_LOG_ERROR("Failed to get env of PATH");
            return -1;
        }
        const std::string sbin = HA_PATH_PKG_SBIN ":";
        const std::string usrBin = HA_PATH_PKG_USR_BIN ":";
        const std::string bin = "/usr/bin:";
        const std::string local = ":/usr/local/bin";
        // Every piece is looked for in the value as it was: the package's usr/bin holds
        // "/usr/bin:" too.
        std::string path = old;
        if (old.find(sbin) == old.npos)
            path = sbin + path;
        if (old.find(usrBin) == old.npos)
            path = usrBin + path;
        if (old.find(bin) == old.npos)
            path = bin + path;
        if (old.find(local) == old.npos)
            path += local;
        path = DropEmptyElements(path);
        if (setenv("PATH", path.c_str(), 1) != 0) {
            HA_LOG_ERROR("%s", strerror(errno));
            return -1;
        }
        if (setenv("OCF_ROOT", HA_PATH_OCF_ROOT, 1) != 0) {
            HA_LOG_ERROR("%s", strerror(errno));
            return -1;
        }
        return 0;
    } catch (const std::exception &) {
        HA_LOG_ERRNO_TEXT(ENOMEM);
        return -1;
    }
}

namespace velsha {

int CrmRestartIp() {
    FILE *lock = nullptr;
    if (HAResourceLock(&lock, HA_LOCK_CRM_OPERATION, 10) != 0)
        return -1;
    int r = HASetCrmEnv();
    if (r == 0)
        r = VLIBCExecl(HA_PATH_CRM_RESOURCE, PROC_FORK_STD_KEEP_ENV, "--resource",
                       HA_CRM_IP_RESOURCE, "--restart", nullptr) == 0
                ? 0
                : -1;
    HAResourceUnlock(&lock);
    return r;
}

} // namespace velsha
