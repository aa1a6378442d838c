// ebox_host_info_error_process_get: whether the unit is in its error-handling state.
#include <velshw/ebox.h>

#include <cstring>

#include "ebox/velshw_ebox_internal.h"
#include "velshw_log.h"

// A 0 return also leaves *flag at 0, so callers must test the return value before trusting the
// flag, as StateOf does.
extern "C" int ebox_host_info_error_process_get(EBOX_HANDLE *h, int *flag) {
    if (h == nullptr || flag == nullptr)
        return 0;
    *flag = 0;
    char value[256] = {};
    if (!velshw::ebox::InfoRead(h, "error_handle", value, sizeof(value), 32))
        return 0;
    // Only the leading characters are compared, so text after the word is ignored.
    if (strncmp(value, "no", 2) == 0)
        return 1;
    if (strncmp(value, "yes", 3) == 0) {
        *flag = 1;
        return 1;
    }
    VELSHW_LOG_ERR("value of [%s] is [%s]. Not right", "error_handle", value);
    return 0;
}
