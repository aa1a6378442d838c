// VELSDiskIsDeviceMapper: a device whose major number is the device mapper's.
#include <velshw/disk_dev.h>
#include <vlibc/error.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "velshw_log.h"
#include "velshw_paths.h"

namespace {

int g_dmMajor = -1;

// The block major of "device-mapper" in /proc/devices, read until found.
void DmMajorLoad() {
    if (g_dmMajor != -1)
        return;
    FILE *stream = fopen(VELSHW_PATH_PROC_DEVICES, "re");
    if (stream == nullptr) {
        VELSHW_LOG_ERR("fopen %s failed", VELSHW_PATH_PROC_DEVICES);
        return;
    }
    char line[512];
    while (fgets(line, sizeof(line), stream) != nullptr) {
        int major;
        char name[256];
        if (sscanf(line, "%d %255s\n", &major, name) == 2 && strcmp(name, "device-mapper") == 0) {
            g_dmMajor = major;
            break;
        }
    }
    fclose(stream);
}

} // namespace

extern "C" int VELSDiskIsDeviceMapper(const char *szDevice) {
    if (szDevice == nullptr) {
        VELSHW_LOG_ERR("Invaild Argument (%s)=[%d]\n", "((void *)0) != szDevice", 0);
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    char name[32];
    if (VELSDevNameGet(szDevice, name, sizeof(name)) != 0) {
        VELSHW_LOG_ERR("Failed to get device name of %s", szDevice);
        return 0;
    }
    char path[4096];
    snprintf(path, sizeof(path), VELSHW_FMT_SYS_BLOCK_DEV, name);
    if (access(path, F_OK) != 0)
        return 0;
    FILE *stream = fopen(path, "re");
    if (stream == nullptr) {
        VELSHW_LOG_ERR("fopen %s failed", path);
        return 0;
    }
    char line[32];
    char *got = fgets(line, sizeof(line), stream);
    fclose(stream);
    if (got == nullptr) {
        VELSHW_LOG_ERR("Failed to read from %s", path);
        return 0;
    }
    int major;
    int minor;
    if (sscanf(line, "%d:%d", &major, &minor) != 2) {
        VELSHW_LOG_ERR("content is not major:minor : %s", line);
        return 0;
    }
    DmMajorLoad();
    return g_dmMajor != -1 && major == g_dmMajor ? 1 : 0;
}
