// VQXGetVXOVersion, VQXGetCompatibleRecord, VQXCheckCompatibleVersion: whether the new system
// can work with the current cluster.
#include <velsha/vqx.h>

#include <vlibc/error.h>
#include <vlibc/file.h>

#include "velsha_internal.h"
#include "velsha_log.h"
#include "velsha_paths.h"

#include <cstdlib>

namespace {

constexpr int kBuiltinBuild = 23527;
constexpr int kBuiltinSmallFix = 0;

} // namespace

extern "C" int VQXGetVXOVersion(int *build, int *smallFix) {
    if (build == nullptr || smallFix == nullptr) {
        VQX_LOG_ERR("error parameter");
        return -1;
    }
    char buildText[64];
    if (VLIBCFileGetKeyValue(VLIBC_PATH_VERSION, "buildnumber", buildText, sizeof(buildText), 0) <=
        0) {
        VQX_LOG_ERR("Get buildnumber fail" VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
        return -1;
    }
    char fixText[16];
    if (VLIBCFileGetKeyValue(VLIBC_PATH_VERSION, "smallfixnumber", fixText, sizeof(fixText), 0) <=
        0) {
        VQX_LOG_ERR("Get smallfixnumber fail" VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
        fixText[0] = '\0';
    }
    *build = int(strtol(buildText, nullptr, 10));
    *smallFix = int(strtol(fixText, nullptr, 10));
    return 0;
}

extern "C" int VQXGetCompatibleRecord(int *build, int *smallFix) {
    if (build == nullptr || smallFix == nullptr) {
        VQX_LOG_ERR("error parameter");
        return -1;
    }
    *build = kBuiltinBuild;
    *smallFix = kBuiltinSmallFix;
    // The override lies in /tmp: only root's own file may move the record.
    if (!velsha::TrustedFile(VQX_PATH_RECORD_OVERRIDE))
        return 0;
    char buildText[64];
    char fixText[16];
    if (VLIBCFileGetKeyValue(VQX_PATH_RECORD_OVERRIDE, "vernum_compatible", buildText,
                             sizeof(buildText), 0) <= 1 ||
        VLIBCFileGetKeyValue(VQX_PATH_RECORD_OVERRIDE, "critnum_compatible", fixText,
                             sizeof(fixText), 0) <= 1)
        return 0;
    *build = int(strtol(buildText, nullptr, 10));
    *smallFix = int(strtol(fixText, nullptr, 10));
    VQX_LOG_ERR("use compatibility.record.overwrite.qc %d:%d", *build, *smallFix);
    return 0;
}

extern "C" int VQXCheckCompatibleVersion(void) {
    int build, smallFix, recordBuild, recordSmallFix;
    if (VQXGetVXOVersion(&build, &smallFix) != 0 ||
        VQXGetCompatibleRecord(&recordBuild, &recordSmallFix) != 0)
        return 1;
    if (build != recordBuild)
        return build < recordBuild ? 2 : 0;
    return smallFix < recordSmallFix ? 2 : 0;
}
