// VELSDiskIsDeviceMapper: a device whose major number is the device mapper's.
#include <velshw/disk_dev.h>
#include <vlibc/error.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "velshw_disk_sysfs_internal.h"
#include "velshw_log.h"
#include "velshw_paths.h"

namespace {

int g_dmMajor = -1;

// The block major of "device-mapper" in /proc/devices, read until found (-1 when not found).
int DmMajorRead(const char *root) {
    const std::string path = velshw::UnderRoot(root, VELSHW_PATH_PROC_DEVICES);
    FILE *stream = fopen(path.c_str(), "re");
    if (stream == nullptr) {
        VELSHW_LOG_ERR("fopen %s failed", path.c_str());
        return -1;
    }
    int found = -1;
    char line[512];
    while (fgets(line, sizeof(line), stream) != nullptr) {
        int major;
        char name[256];
        if (sscanf(line, "%d %255s\n", &major, name) == 2 && strcmp(name, "device-mapper") == 0) {
            found = major;
            break;
        }
    }
    fclose(stream);
    return found;
}

// The real root's major is kept once found; another root's is read each time.
int DmMajorGet(const char *root) {
    if (strcmp(root, "/") != 0)
        return DmMajorRead(root);
    if (g_dmMajor == -1)
        g_dmMajor = DmMajorRead(root);
    return g_dmMajor;
}

} // namespace

namespace velshw {

int DiskIsDeviceMapper(const char *szDevice, const char *root) {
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
    char rel[4096];
    snprintf(rel, sizeof(rel), VELSHW_FMT_SYS_BLOCK_DEV, name);
    const std::string path = UnderRoot(root, rel);
    if (access(path.c_str(), F_OK) != 0)
        return 0;
    FILE *stream = fopen(path.c_str(), "re");
    if (stream == nullptr) {
        VELSHW_LOG_ERR("fopen %s failed", path.c_str());
        return 0;
    }
    char line[32];
    char *got = fgets(line, sizeof(line), stream);
    fclose(stream);
    if (got == nullptr) {
        VELSHW_LOG_ERR("Failed to read from %s", path.c_str());
        return 0;
    }
    int major;
    int minor;
    if (sscanf(line, "%d:%d", &major, &minor) != 2) {
        VELSHW_LOG_ERR("content is not major:minor : %s", line);
        return 0;
    }
    const int dmMajor = DmMajorGet(root);
    return dmMajor != -1 && major == dmMajor ? 1 : 0;
}

} // namespace velshw

extern "C" int VELSDiskIsDeviceMapper(const char *szDevice) {
    return velshw::DiskIsDeviceMapper(szDevice, "/");
}
