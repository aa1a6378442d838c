// Functions of this library that are not built yet: each logs that it is missing and
// returns its failure value.
#include <velshw/boot_lock.h>
#include <velshw/disk.h>
#include <velshw/system.h>

#include "velshw_log.h"

#include <velshw/drive_bundle.h>
#include <vlibc/error.h>

// Needs the disk's attribute cache and model readers.
extern "C" struct json_object *VELSDriveAttributeDbModelGet(const char *) {
    VELSHW_LOG_ERR("VELSDriveAttributeDbModelGet is not available yet");
    VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
    return nullptr;
}
