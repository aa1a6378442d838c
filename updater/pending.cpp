// Functions of this library that are not built yet: each logs that it is missing and
// returns its failure value.
#include <updt/boot_loader.h>
#include <updt/boot_patch.h>
#include <updt/compat.h>
#include <updt/extract.h>
#include <updt/hook.h>

#include "log.h"

int UPDTMountRoot(const char * /*device*/) {
    UPDT_LOG_ERR("UPDTMountRoot is not available yet");
    return -1;
}

int UPDTExtractPackage(const UPDT_PATCH_INFO * /*package*/, int /*decompress*/) {
    UPDT_LOG_ERR("UPDTExtractPackage is not available yet");
    return -1;
}

int UPDTRemovePayload(void) {
    UPDT_LOG_ERR("UPDTRemovePayload is not available yet");
    return 0;
}

int VELSBootInitPatch(UPDT_BOOT_IMAGE * /*table*/, int /*count*/) {
    UPDT_LOG_ERR("VELSBootInitPatch is not available yet");
    return -1;
}

int UPDTBootBackupImages(UPDT_BOOT_IMAGE * /*table*/, int /*count*/) {
    UPDT_LOG_ERR("UPDTBootBackupImages is not available yet");
    return -1;
}

int UPDTBootInstallImages(UPDT_BOOT_IMAGE * /*table*/, int /*count*/, int /*smallUpdate*/) {
    UPDT_LOG_ERR("UPDTBootInstallImages is not available yet");
    return -1;
}

int UPDTBootRestoreImages(UPDT_BOOT_IMAGE * /*table*/, int /*count*/) {
    UPDT_LOG_ERR("UPDTBootRestoreImages is not available yet");
    return -1;
}

int VELSBootVerifyPatch(const char * /*directory*/) {
    UPDT_LOG_ERR("VELSBootVerifyPatch is not available yet");
    return -1;
}

int UPDTBackupImagesForMigration(void) {
    UPDT_LOG_ERR("UPDTBackupImagesForMigration is not available yet");
    return -1;
}

int UPDTFactoryPartitionUpdate(int * /*stop*/) {
    UPDT_LOG_ERR("UPDTFactoryPartitionUpdate is not available yet");
    return -1;
}

int UPDTBiosUpdate(void) {
    UPDT_LOG_ERR("UPDTBiosUpdate is not available yet");
    return -1;
}

int UPDTHookRunType(int /*type*/) {
    UPDT_LOG_ERR("UPDTHookRunType is not available yet");
    return -1;
}

int UPDTCheckUpgradeCompat(void) {
    UPDT_LOG_ERR("UPDTCheckUpgradeCompat is not available yet");
    return 62;
}

int UPDTBootFileRemove(const char * /*name*/) {
    UPDT_LOG_ERR("UPDTBootFileRemove is not available yet");
    return -1;
}
