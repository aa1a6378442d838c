// VELSDiskActionDbLoad, VELSDiskDbModelReplaceName: the main disk-action file and the model's
// custom file.
#include <velshw/disk_action.h>
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/str.h>

#include <cstdio>
#include <string>

#include "velshw_errors.h"
#include "velshw_log.h"
#include "velshw_paths.h"

// The template is not used as a format: the directory in front of it may hold a "%". Its last
// "%s" is the model's place.
extern "C" int VELSDiskDbModelReplaceName(const char *szTemplate, char *szPath, int cbPath) {
    if (szTemplate == nullptr || szPath == nullptr || cbPath <= 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    szPath[0] = '\0';
    char model[1024] = "";
    if (VLIBCFileGetKeyValue(VLIBC_PATH_VELSINFO_CONF, "upnpmodelname", model, sizeof(model), 0) <=
        0) {
        VLIBC_ERR_SET(ERR_READ_FAILED);
        VELSHW_LOG_ERR("Failed to get value of %s in %s", "upnpmodelname",
                       VLIBC_PATH_VELSINFO_CONF);
        return -1;
    }
    if (VLIBCStrCaseLower(model, model, sizeof(model)) == nullptr) {
        VELSHW_LOG_ERR("Failed to lower case model name %s", model);
        return -1;
    }
    std::string path = szTemplate;
    size_t at = path.rfind("%s");
    if (at == std::string::npos)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    path.replace(at, 2, model);
    if (path.size() >= static_cast<size_t>(cbPath))
        return VLIBC_ERR_FAIL(ERR_BUFFER_TOO_SMALL);
    snprintf(szPath, static_cast<size_t>(cbPath), "%s", path.c_str());
    return 0;
}

extern "C" int VELSDiskActionDbLoad(const char *szDir, DISK_ACTION_ENTRY_LIST *pList) {
    if (szDir == nullptr || pList == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    std::string dir = szDir;
    std::string main = dir + VELSHW_NAME_DISK_ACTION_DB;
    if (VELSDiskParseEnum(main.c_str(), pList, VELSHW_XPATH_DISK_ACTION, 0) != 0) {
        VELSDiskParseEnumFree(pList);
        return VLIBC_ERR_FAIL(ERR_VELSHW_DISK_ACTION_DB);
    }
    std::string tmpl = dir + VELSHW_NAME_DISK_ACTION_CUSTOM;
    char custom[4096] = "";
    if (VELSDiskDbModelReplaceName(tmpl.c_str(), custom, sizeof(custom)) != 0) {
        VELSHW_LOG_ERR("Failed to get custom db path: %s", tmpl.c_str());
        custom[0] = '\0';
    }
    if (VELSDiskParseEnum(custom, pList, VELSHW_XPATH_DISK_ACTION_CUSTOM, 1) != 0) {
        VELSDiskParseEnumFree(pList);
        return VLIBC_ERR_FAIL(ERR_VELSHW_DISK_ACTION_DB);
    }
    return 0;
}
