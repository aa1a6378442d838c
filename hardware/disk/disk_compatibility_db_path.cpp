// VELSDiskCompatibilityDbPathGet, VELSDiskCompatibilityDbPathBuild: which database file holds
// the disk: the M.2 card's, the expansion unit's, or the appliance's own.
#include <velshw/disk.h>
#include <velshw/disk_compat.h>
#include <vlibc/conf.h>
#include <vlibc/cred.hpp>
#include <vlibc/file.h>
#include <vlibc/str.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "velshw_disk_compat_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

namespace velshw {

// "RX1217-2" names the second unit of the RX1217 model: the database is the model's.
void DiskCompatUnitNumberCut(char *name) {
    char *dash = strchr(name, '-');
    if (dash == nullptr || dash[1] == '\0')
        return;
    if (strspn(dash + 1, "0123456789") == strlen(dash + 1))
        *dash = '\0';
}

} // namespace velshw

extern "C" int VELSDiskCompatibilityDbPathBuild(const char *szDevPath, const char *szDir,
                                                char *szPath, int cbPath) {
    if (szDevPath == nullptr || szDir == nullptr || szPath == nullptr || cbPath <= 0) {
        VELSHW_LOG_ERR("Invalid argument");
        return -1;
    }
    int cardModel = VELSM2AdapterCardModelGet(szDevPath);
    char model[32] = "";
    if (VLIBCFileGetKeyValue(VLIBC_PATH_VELSINFO_CONF, "upnpmodelname", model, sizeof(model), 0) <=
        0) {
        VELSHW_LOG_ERR("Failed to get value of %s in %s", "upnpmodelname",
                       VLIBC_PATH_VELSINFO_CONF);
        return -1;
    }
    if (VLIBCStrCaseLower(model, model, sizeof(model)) == nullptr ||
        VLIBCStrTrimSpace(model, nullptr) < 0) {
        VELSHW_LOG_ERR("Failed to lower case/trim model name %s", model);
        return -1;
    }
    char name[128] = "";
    if (cardModel != M2_CARD_MODEL_NO_REMAP && cardModel != M2_CARD_MODEL_NONE) {
        char card[64] = "";
        if (VELSM2AdapterCardModelNameGet(szDevPath, card, sizeof(card)) != 0) {
            VELSHW_LOG_ERR("Failed to get container name %s", szDevPath);
            return -1;
        }
        snprintf(name, sizeof(name), "%s_%s", model, card);
    } else {
        char enclosure[64] = "";
        int rc;
        {
            vlibc::RootSection root;
            rc = VELSDiskLocateHostGetNoCheck(szDevPath, enclosure, sizeof(enclosure), 0);
        }
        if (rc != 0) {
            VELSHW_LOG_ERR("Failed to get container name %s", szDevPath);
            return -1;
        }
        if (enclosure[0] == '\0') {
            snprintf(name, sizeof(name), "%s_host", model);
        } else {
            if (!VLIBCConfSupportVelsdriveAbility())
                velshw::DiskCompatUnitNumberCut(enclosure);
            snprintf(name, sizeof(name), "%s", enclosure);
        }
    }
    if (VLIBCStrCaseLower(name, name, sizeof(name)) == nullptr) {
        VELSHW_LOG_ERR("Failed to lower case container name %s", name);
        return -1;
    }
    // A cut path would name another enclosure's database.
    int n = snprintf(szPath, static_cast<size_t>(cbPath), "%s%s_v7.db", szDir, name);
    if (n < 0 || n >= cbPath) {
        szPath[0] = '\0';
        return -1;
    }
    return 0;
}

extern "C" int VELSDiskCompatibilityDbPathGet(const char *szDevPath, char *szPath, int cbPath) {
    return VELSDiskCompatibilityDbPathBuild(szDevPath, VELSHW_DIR_DISK_COMPAT, szPath, cbPath);
}
