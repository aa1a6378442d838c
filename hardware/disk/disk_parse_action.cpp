// VELSDiskParseAction: the code of an action keyword.
#include <velshw/disk_action.h>

#include <cstdio>
#include <strings.h>
#include <syslog.h>

#include "velshw_log.h"

namespace {

// In code order: the index is the code.
constexpr const char *kActions[] = {
    "APM_255",
    "APM_254",
    "NCQ_OFF",
    "NCQ_ON",
    "WD_IDLE_CHECK",
    "DSLEEP_WCACHE_OFF",
    "WD_IDLE_OFF",
    "WCACHE_OFF",
    "HIBERNATION_OFF",
    "DSLEEP_OFF",
    "TIMEOUT_15",
    "TIMEOUT_23",
    "SECERA_OFF",
    "EPC_OFF",
    "SCT_OFF",
    "WCACHE_OFF_DISABLE",
    "TRIM_OFF",
    "DZAT_OFF",
    "DSL_OFF",
    "NCQ_ADJUST",
    "DUMMY",
    "START_STOP",
    "FW_UPGRADE_IN_VXO_UPGRADE",
};
static_assert(sizeof(kActions) / sizeof(kActions[0]) == DISK_ACTION_NONE);

} // namespace

extern "C" int VELSDiskParseAction(const char *szKeyword, int *pCode, char *szName, int cbName) {
    if (szKeyword == nullptr || pCode == nullptr || szName == nullptr || cbName <= 0)
        return -1;
    for (int code = 0; code < DISK_ACTION_NONE; ++code) {
        if (strcasecmp(szKeyword, kActions[code]) == 0) {
            snprintf(szName, static_cast<size_t>(cbName), "%s", kActions[code]);
            *pCode = code;
            return 0;
        }
    }
    *pCode = DISK_ACTION_NONE;
    VELSHW_LOG(LOG_DEBUG, "No such case in action. [%s]", szKeyword);
    return -1;
}
