// Functions of this library that are not built yet: each logs that it is missing and
// returns its failure value.
#include <updt/boot_loader.h>
#include <updt/boot_patch.h>
#include <updt/compat.h>
#include <updt/extract.h>

#include "updt_log.h"

int UPDTCheckUpgradeCompat(void) {
    UPDT_LOG_ERR("UPDTCheckUpgradeCompat is not available yet");
    return 62;
}
