// VELSDiskActionVendorMatch, VELSDiskActionAdapterCardMatch: the vendor and M.2 card tests of a
// disk-action entry.
#include <velshw/disk.h>
#include <velshw/disk_action.h>
#include <velshw/drive_bundle.h>

#include <regex.h>

#include "velshw_log.h"

extern "C" int VELSDiskActionVendorMatch(const char *szDevPath, const char *szVendorRe) {
    if (szVendorRe == nullptr || szVendorRe[0] == '\0')
        return 1;
    if (szDevPath == nullptr)
        return 0;
    char vendor[32] = "";
    if (VELSDiskVendorGet(szDevPath, vendor, sizeof(vendor)) != 0) {
        VELSHW_LOG_ERR("Fail to get disk vendor name of %s", szDevPath);
        return 0;
    }
    return VELSRegexMatch(vendor, szVendorRe, REG_EXTENDED | REG_NOSUB, 0, 0);
}

extern "C" int VELSDiskActionAdapterCardMatch(const char *szDevPath, const char *szCardRe) {
    if (szCardRe == nullptr || szCardRe[0] == '\0')
        return 1;
    if (szDevPath == nullptr || VELSM2AdapterCardModelGet(szDevPath) == M2_CARD_MODEL_NONE)
        return 0;
    char card[64] = "";
    if (VELSM2AdapterCardModelNameGet(szDevPath, card, sizeof(card)) != 0)
        return 0;
    return VELSRegexMatch(card, szCardRe, REG_EXTENDED | REG_NOSUB, 0, 0);
}
