// Writing a configuration object to its file: a complete new file renamed over the old one.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <libgen.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vlibc/fs.h>
#include <vlibc/owners.hpp>
#include <vlibc/service.h>

#include "service_cfg.h"

namespace {

int RootObjectSet(const char *szPath, json_object *pObj) {
    std::string copy(szPath);
    const char *dir = dirname(copy.data());
    if (dir == nullptr) {
        VLIBC_LOG_ERR("faild to get dir path [%s]", szPath);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (VELSFSMkdirP(dir, nullptr, 1, 0, 0, 0755) != 0 && errno != EEXIST) {
        VLIBC_LOG_ERR("VELSFSMkdirP(%s) failed. " VLIBC_ERR_FMT " (%m)", dir, VLIBC_ERR_ARGS);
        return -1;
    }
    std::string temp = std::string(szPath) + ".XXXXXX";
    vlibc::UniqueFd fd(mkostemp(temp.data(), O_CLOEXEC));
    if (!fd)
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    // The new contents reach the disk and get their final mode before they replace the old
    // file, so a reader or a crash meets the old or the new file, never a part of one.
    int code = 0;
    if (json_object_to_fd(fd.get(), pObj, JSON_C_TO_STRING_PRETTY) != 0 || fsync(fd.get()) != 0)
        code = ERR_WRITE_FAILED;
    else if (fchmod(fd.get(), 0644) != 0) {
        VLIBC_LOG_ERR("Fail to chmod [%s]. errno=%m", szPath);
        code = ERR_RENAME_FAILED;
    }
    if (fd.Close() != 0 && code == 0)
        code = ERR_WRITE_FAILED;
    if (code == 0 && rename(temp.c_str(), szPath) != 0)
        code = ERR_RENAME_FAILED;
    if (code != 0) {
        unlink(temp.c_str());
        return VLIBC_ERR_FAIL(code);
    }
    return 0;
}

} // namespace

extern "C" int VLIBServiceCfgRootObjectSet(const char *szPath, json_object *pObj) {
    if (szPath == nullptr) {
        VLIBC_SERVICECFG_INVALID_ARG("((void *)0) != szPath");
        return -1;
    }
    if (pObj == nullptr) {
        VLIBC_SERVICECFG_INVALID_ARG("NULL != pObj");
        return -1;
    }
    try {
        return RootObjectSet(szPath, pObj);
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
}

extern "C" int VLIBServiceCfgRootObjectSetByType(const char *szServ, json_object *pObj, int type) {
    if (szServ == nullptr || pObj == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    try {
        std::string path;
        if (!vlibc::servicecfg::ConfigPath(type, szServ, path, 4095)) {
            VLIBC_LOG_ERR("Fail to get config for service [%s]", szServ);
            return -1;
        }
        return VLIBServiceCfgRootObjectSet(path.c_str(), pObj);
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
}
