// Paths of a service's default, override and run-time configuration files.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <vlibc/service.h>

#include "service_cfg.h"
#include "vlibc_paths.h"

namespace vlibc::servicecfg {

namespace {

const char *PathFormat(int type) {
    switch (type) {
    case SERVICECFG_TYPE_DEFAULT:
        return VLIBC_PATH_SERVICECFG_DEFAULT_FMT;
    case SERVICECFG_TYPE_OVERRIDE:
        return VLIBC_PATH_SERVICECFG_OVERRIDE_FMT;
    case SERVICECFG_TYPE_RUNTIME:
        return VLIBC_PATH_SERVICECFG_RUNTIME_FMT;
    default:
        return nullptr;
    }
}

} // namespace

bool ServiceNameIsSafe(const char *name) {
    return std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

bool ConfigPath(int type, const char *service, std::string &path, size_t bufferSize) {
    const char *format = PathFormat(type);
    if (format == nullptr || service == nullptr || !ServiceNameIsSafe(service))
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, false);
    try {
        // Every format has exactly one "%s".
        const char *mark = std::strstr(format, "%s");
        path.assign(format, mark);
        path += service;
        path += mark + 2;
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL_AS(ERR_OUT_OF_MEMORY, false);
    }
    // A cut path would name another file.
    if (path.size() >= bufferSize)
        return VLIBC_ERR_FAIL_AS(ERR_BUFFER_TOO_SMALL, false);
    return true;
}

} // namespace vlibc::servicecfg

extern "C" int VLIBServiceCfgConfigPathGet(int type, const char *szServ, char *szPath, int cbPath) {
    if (szServ == nullptr) {
        VLIBC_SERVICECFG_INVALID_ARG("((void *)0) != szServ");
        return -1;
    }
    if (szPath == nullptr) {
        VLIBC_SERVICECFG_INVALID_ARG("((void *)0) != szPath");
        return -1;
    }
    if (cbPath <= 0) {
        VLIBC_SERVICECFG_INVALID_ARG("0 < cbPath");
        return -1;
    }
    // A name with a slash, or a dot name, would leave the configuration directory.
    if (!vlibc::servicecfg::ServiceNameIsSafe(szServ)) {
        VLIBC_LOG_ERR("Invalid service name [%s]", szServ);
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    std::string path;
    if (!vlibc::servicecfg::ConfigPath(type, szServ, path, SIZE_MAX))
        return -1;
    snprintf(szPath, static_cast<size_t>(cbPath), "%s", path.c_str());
    return 0;
}
