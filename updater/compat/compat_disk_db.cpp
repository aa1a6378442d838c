// The pre-check's refresh of the disk compatibility databases from the ones the update ships,
// and the warning for drives whose firmware the new system does not accept.
#include "updt_compat_internal.h"
#include "updt_log.h"
#include "updt_paths.h"

#include <updt/extract.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>

#include <cstdio>
#include <cstring>
#include <glob.h>
#include <libgen.h>
#include <string>
#include <unistd.h>

namespace updt::compat {

namespace {

bool ReadNumber(const std::string &path, int *value) {
    vlibc::UniqueFile f(fopen(path.c_str(), "re"));
    if (!f) {
        UPDT_LOG_ERR("%s not exist", path.c_str());
        return false;
    }
    if (fscanf(f.get(), "%d", value) != 1) {
        UPDT_LOG_ERR("Fail to fscanf from %s", path.c_str());
        return false;
    }
    return true;
}

// Whether the shipped version file names a newer database than the installed one.
bool Newer(const std::string &installed, const std::string &shipped) {
    if (access(installed.c_str(), F_OK) != 0)
        return true;
    int have = 0, ship = 0;
    // Both files are read, so that each one that cannot be is logged.
    const bool haveRead = ReadNumber(installed, &have);
    const bool shipRead = ReadNumber(shipped, &ship);
    if (!haveRead || !shipRead)
        return false;
    return have < ship;
}

bool Install(const std::string &from, const std::string &to) {
    if (UPDTMoveFile(from.c_str(), to.c_str()) != 0) {
        UPDT_LOG_ERR("Fail to update %s with %s", to.c_str(), from.c_str());
        return false;
    }
    return true;
}

void InstallNewer(const std::string &updateDir) {
    const std::string pattern = updateDir + "/" + UPDT_GLOB_DISK_COMPAT_VERSION;
    glob_t g{};
    if (glob(pattern.c_str(), GLOB_NOSORT, nullptr, &g) != 0) {
        UPDT_LOG_ERR("fail to glob %s", pattern.c_str());
        globfree(&g);
        return;
    }
    for (size_t i = 0; i < g.gl_pathc; i++) {
        std::string match = g.gl_pathv[i];
        const size_t slash = match.rfind('/');
        const std::string dir = match.substr(0, slash);
        std::string name = match.substr(slash + 1);
        const size_t dot = name.find(".version");
        if (dot == std::string::npos) {
            UPDT_LOG_ERR("Failed to strstr");
            break;
        }
        name.resize(dot);
        const std::string shippedDb = dir + "/" + name + ".db";
        const std::string installedVersion =
            std::string(UPDT_PATH_DISK_COMPAT_DIR) + name + ".version";
        const std::string installedDb = std::string(UPDT_PATH_DISK_COMPAT_DIR) + name + ".db";
        if (!Newer(installedVersion, match))
            continue;
        // The database first, and the version only once it is in place: a version file never
        // names a database that is not there.
        if (Install(shippedDb, installedDb))
            Install(match, installedVersion);
    }
    globfree(&g);
}

} // namespace

std::string DiskDatabaseRefresh(const Messages &m, const std::string &updateDir, int patchBuild) {
    const std::string archive = updateDir + "/" + UPDT_NAME_DISK_COMPAT_TAR;
    if (access(archive.c_str(), F_OK) != 0) {
        UPDT_LOG_ERR("%s does not exist", archive.c_str());
        return "";
    }
    int r = VLIBCExecl(UPDT_TOOL_TAR, PROC_FORK_STD, "-xf", archive.c_str(), "-C",
                       updateDir.c_str(), nullptr);
    if (r != 0) {
        UPDT_LOG_ERR("untar fail: %d", r);
        return "";
    }
    InstallNewer(updateDir);
    return DriveFirmwareWarning(m, patchBuild);
}

} // namespace updt::compat
