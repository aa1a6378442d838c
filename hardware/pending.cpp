// Functions of this library that are not built yet: each logs that it is missing and
// returns its failure value.
#include <velshw/boot_lock.h>
#include <velshw/disk.h>
#include <velshw/system.h>

#include "log.h"

int VELSBootPartition2Mount(void) {
    VELSHW_LOG_ERR("VELSBootPartition2Mount is not available yet");
    return -1;
}

int VELSBootPartition2Umount(void) {
    VELSHW_LOG_ERR("VELSBootPartition2Umount is not available yet");
    return -1;
}

int VELSBootPartition1Mount(void) {
    VELSHW_LOG_ERR("VELSBootPartition1Mount is not available yet");
    return -1;
}

int VELSBootPartition1Umount(void) {
    VELSHW_LOG_ERR("VELSBootPartition1Umount is not available yet");
    return -1;
}

int VELSDiskSysDevicePathGet(char * /*szDevPath*/, int /*cbDevPath*/) {
    VELSHW_LOG_ERR("VELSDiskSysDevicePathGet is not available yet");
    return -1;
}

int VELSSysStatusDump(void) {
    VELSHW_LOG_ERR("VELSSysStatusDump is not available yet");
    return -1;
}
