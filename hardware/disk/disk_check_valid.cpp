// VELSDiskCheckValid: a device on an M.2 adapter card is usable only when its card is known
// and takes SATA devices.
#include <velshw/disk.h>
#include <vlibc/error.h>

#include <cstring>

#include "velshw_log.h"

extern "C" int VELSDiskCheckValid(const char *szDevPath) {
    if (szDevPath == nullptr) {
        VELSHW_LOG_ERR("device path should not be NULL");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (strstr(szDevPath, "nvc") == nullptr)
        return 1;
    int model = VELSM2AdapterCardModelGet(szDevPath);
    if (model == M2_CARD_MODEL_NONE) {
        VELSHW_LOG_ERR("%s is on unknown adapter card", szDevPath);
        return 0;
    }
    if (model == M2_CARD_MODEL_NO_REMAP)
        return 1;
    char name[64];
    int answer = -1;
    if (VELSM2AdapterCardModelNameGet(szDevPath, name, sizeof(name)) == 0)
        answer = VELSM2AdapterCardConfGet(name, "sup_sata");
    if (answer < 0)
        VELSHW_LOG_ERR("failed to get %s adapter card conf", szDevPath);
    return answer;
}
