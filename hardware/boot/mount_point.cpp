// Mount points that only root controls, and whether something is mounted at one.
#include <velshw/mount_point.h>
#include <vlibc/error.h>
#include <vlibc/proc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mntent.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "boot/boot_internal.h"
#include "velshw_paths.h"

namespace {

// A planted entry re-created after each removal cannot keep us busy for ever.
constexpr int kAttempts = 4;
constexpr int kAsideNames = 100;

bool MakeParents(const char *path) {
    std::string parent(path);
    size_t slash = parent.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    parent.resize(slash);
    struct stat st;
    if (stat(parent.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    return VLIBCExecl(VELSHW_TOOL_MKDIR, PROC_FORK_STD, "-p", parent.c_str(),
                      static_cast<const char *>(nullptr)) == 0;
}

// Renames another user's directory out of the way, next to where it was: nothing in it is
// opened, followed or removed. A name taken already (by a planted link, say) is passed over.
bool MoveAside(const char *path) {
    for (int n = 0; n < kAsideNames; ++n) {
        const std::string aside =
            std::string(path) + ".planted." + std::to_string(getpid()) + "." + std::to_string(n);
        if (rename(path, aside.c_str()) == 0) {
            syslog(LOG_ERR, "%s(%d): %s was not a root directory, moved to %s",
                   velshw::boot::kLogSource, __LINE__, path, aside.c_str());
            return true;
        }
        if (errno == ENOENT)
            return true;
        if (errno != EEXIST && errno != ENOTEMPTY && errno != ENOTDIR && errno != EISDIR)
            return false;
    }
    return false;
}

} // namespace

extern "C" int VELSMountPointPrepare(const char *path) {
    if (path == nullptr || path[0] != '/')
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        struct stat st;
        if (lstat(path, &st) == 0) {
            if (S_ISDIR(st.st_mode) && st.st_uid == 0)
                return 0;
            if (!S_ISDIR(st.st_mode)) {
                if (unlink(path) != 0 && errno != ENOENT)
                    return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
            } else if (VELSMountPointMounted(path) == 1 || !MoveAside(path)) {
                // A mount that is not ours is never touched; neither is what the directory holds.
                return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
            }
            continue;
        }
        if (errno != ENOENT || !MakeParents(path))
            return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
        // Fails on anything planted meanwhile; the next round looks at it.
        if (mkdir(path, 0755) == 0)
            return 0;
        if (errno != EEXIST)
            return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
    }
    return VLIBC_ERR_FAIL(ERR_EXEC_FAILED);
}

extern "C" int VELSMountPointMounted(const char *path) {
    if (path == nullptr)
        return 0;
    FILE *table = setmntent(VELSHW_PATH_MOUNTS, "re");
    if (table == nullptr)
        return 0;
    int found = 0;
    struct mntent entry;
    char buffer[4096];
    while (found == 0 && getmntent_r(table, &entry, buffer, sizeof(buffer)) != nullptr)
        found = strcmp(entry.mnt_dir, path) == 0 ? 1 : 0;
    endmntent(table);
    return found;
}
