// The yes/no test of one key of the appliance's read-only settings file.
#include <strings.h>

#include <vlibc/conf.h>
#include <vlibc/file.h>

#include "vlibc_paths.h"

extern "C" int VLIBCConfSupportGet(const char *szKey) {
    if (szKey == nullptr)
        return 0;
    // A value of five characters or more does not fit the buffer and reads as no.
    char value[5] = {};
    if (VLIBCFileGetKeyValue(VLIBC_PATH_VELSINFO_CONF, szKey, value, sizeof value, 0) <= 0)
        return 0;
    return strcasecmp(value, "yes") == 0 ? 1 : 0;
}
