// SCT command support: the disk-action database's switch, the probe of the disk, and the
// storage service's cached answer.
#include <velshw/disk_action.h>
#include <velshw/disk_status.h>
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>

#include <cstdio>

#include "velshw_disk_internal.h"
#include "velshw_disk_status_internal.h"
#include "velshw_paths.h"

extern "C" int VELSDiskSctCmdOff(const char *szDevPath) {
    if (szDevPath == nullptr)
        return 0;
    unsigned int mask = 0;
    DISK_ACTION_LIST *list = nullptr;
    if (VELSDiskConfigDiskActionGet(szDevPath, &mask, &list) != 0)
        mask = 0;
    VELSDiskActionListFree(&list);
    return (mask & (1u << DISK_ACTION_SCT_OFF)) != 0 ? 1 : 0;
}

extern "C" int VELSDiskSctCmdSupportProbe(const char *szDevPath) {
    if (szDevPath == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    if (VLIBCFileCheckKeyValue(VLIBC_PATH_VELSINFO_CONF, "support_sct_cmd", "yes") != 1 ||
        VELSDiskIsSataDisk(szDevPath) != 1 || VELSDiskSctCmdOff(szDevPath) == 1)
        return 0;
    FILE *pipe = VLIBCProcPopenl(VELSHW_TOOL_SG_SAT_IDENTIFY, "r", szDevPath,
                                 static_cast<const char *>(nullptr));
    if (pipe == nullptr) {
        VLIBC_ERR_SET(ERR_OPEN_FAILED);
        return 0;
    }
    velshw::SctProbeParser parser;
    char line[256];
    while (VLIBCProcFgets(line, sizeof(line), pipe) != nullptr)
        if (parser.Feed(line))
            break;
    VLIBCProcPclose(pipe);
    return parser.Answer();
}

extern "C" int VELSDiskSctCmdSupportGet(const char *szDevPath) {
    if (szDevPath == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    char name[32];
    char path[4096];
    if (!velshw::DevNameFromPath(szDevPath, name, sizeof(name))) {
        VLIBC_ERR_SET(ERR_OPEN_FAILED);
        return 0;
    }
    snprintf(path, sizeof(path), VELSHW_FMT_DISK_CACHE_STR, name, "sct_cmd_support");
    vlibc::UniqueFile stream(velshw::TrustedFileOpen(path));
    if (!stream) {
        VLIBC_ERR_SET(ERR_OPEN_FAILED);
        return 0;
    }
    char text[64];
    size_t n = fread(text, 1, sizeof(text) - 1, stream.get());
    text[n] = '\0';
    int value = 0;
    if (!velshw::DebugIntParse(text, &value)) {
        VLIBC_ERR_SET(ERR_READ_FAILED);
        return 0;
    }
    return value;
}
