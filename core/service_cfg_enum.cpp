// Enumeration of the services: the valid default configuration files and their names.
#include <cerrno>
#include <string>
#include <sys/stat.h>

#include <vlibc/file.h>
#include <vlibc/list.h>
#include <vlibc/owners.hpp>
#include <vlibc/service.h>

#include "service_cfg.h"
#include "vlibc_paths.h"

namespace {

// The paths of this enumeration are built in a 255-byte buffer.
constexpr size_t kPathBuffer = 255;
constexpr std::string_view kSuffix = ".cfg";

using ListPtr = vlibc::SzListPtr;

// An invalid default file leaves the directory, so it is not enumerated again.
void MoveAside(const std::string &path, const char *name) {
    if (mkdir(VLIBC_PATH_SERVICECFG_ERROR_DIR, 0755) != 0)
        VLIBC_LOG_ERR("Failed to mkdir [%s] errno=%d/%m", VLIBC_PATH_SERVICECFG_ERROR_DIR, errno);
    std::string target = std::string(VLIBC_PATH_SERVICECFG_ERROR_DIR "/") + name;
    if (rename(path.c_str(), target.c_str()) != 0)
        VLIBC_LOG_ERR("Failed to move file [%s] to [%s] errno=%d/%m", path.c_str(), target.c_str(),
                      errno);
}

int CfgEnum(VLIBSZLIST **ppList) {
    ListPtr names(VLIBCSzListAlloc(1024));
    if (!names)
        return -1;
    int count =
        VLIBCFileEnumDir(VLIBC_PATH_SERVICECFG_DIR, nullptr, vlibc::InOut(names), FILE_ENUM_FILE);
    if (count < 0)
        return -1;
    for (int i = 0; i < names->count; ++i) {
        const char *name = VLIBCSzListGet(names.get(), i);
        if (name == nullptr)
            continue;
        std::string_view view(name);
        if (view.size() < kSuffix.size() || !view.ends_with(kSuffix))
            continue;
        std::string path = std::string(VLIBC_PATH_SERVICECFG_DIR "/") + name;
        // A path that does not fit its buffer cannot name this file: it is neither listed nor
        // moved, since the cut path is another file.
        if (path.size() >= kPathBuffer) {
            VLIBC_LOG_ERR("Path of service config [%s] is too long", name);
            continue;
        }
        if (VLIBServiceCfgValidate(path.c_str()) == 0) {
            if (VLIBCSzListPush(ppList, path.c_str()) < 0)
                return -1;
        } else if (VLIBCErrGet() == ERR_BAD_FORMAT) {
            MoveAside(path, name);
        } else {
            // Unreadable for now (an I/O error, no memory): moving it aside would take the
            // service off the appliance for good.
            VLIBC_LOG_ERR("Fail to read service config [%s], left in place " VLIBC_ERR_FMT,
                          path.c_str(), VLIBC_ERR_ARGS);
        }
    }
    return 0;
}

int ServiceEnum(VLIBSZLIST **ppList) {
    ListPtr paths(VLIBCSzListAlloc(1024));
    if (!paths)
        return -1;
    int result = VLIBServiceCfgEnum(vlibc::InOut(paths));
    if (result != 0)
        return -1;
    for (int i = 0; i < paths->count; ++i) {
        const char *path = VLIBCSzListGet(paths.get(), i);
        if (path == nullptr)
            continue;
        std::string_view view(path);
        view.remove_prefix(view.rfind('/') + 1);
        view.remove_suffix(kSuffix.size());
        if (VLIBCSzListPush(ppList, std::string(view).c_str()) < 0)
            return -1;
    }
    return 0;
}

// The argument check and the memory failure that both listings share around enumerate.
int Listing(VLIBSZLIST **ppList, int (*enumerate)(VLIBSZLIST **)) {
    if (ppList == nullptr || *ppList == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    try {
        return enumerate(ppList);
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
}

} // namespace

extern "C" int VLIBServiceCfgEnum(VLIBSZLIST **ppList) {
    return Listing(ppList, CfgEnum);
}

extern "C" int VLIBServiceEnum(VLIBSZLIST **ppList) {
    return Listing(ppList, ServiceEnum);
}
