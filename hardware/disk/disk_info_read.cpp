// VELSDiskInfoRead, VELSDiskInfoGet: one disk into a record.
#include <velshw/disk.h>
#include <velshw/disk_info.h>
#include <velshw/disk_temperature.h>
#include <vlibc/conf.h>
#include <vlibc/owners.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "velshw_log.h"
#include "velshw_paths.h"

namespace {

// The sector count of "/sys/block/<name>/size" times 512; false when the file cannot be read.
bool ReadSize(const char *path, DISK_INFO *info) {
    const char *slash = strrchr(path, '/');
    const char *last = slash != nullptr ? slash + 1 : path;
    std::string file = std::string(VELSHW_DIR_SYS_BLOCK) + "/" + last + "/size";
    vlibc::UniqueFile fp(fopen(file.c_str(), "re"));
    if (!fp) {
        VELSHW_LOG_ERR("Failed to open %s", file.c_str());
        return false;
    }
    unsigned long long sectors = 0;
    int n = fscanf(fp.get(), "%llu", &sectors);
    if (n == EOF) {
        VELSHW_LOG_ERR("Failed to get size\n");
        return false;
    }
    info->ullSize = n == 1 ? sectors * 512ULL : 0;
    return true;
}

bool ReadLogicalBlockSize(DISK_INFO *info) {
    char file[256];
    snprintf(file, sizeof(file), "%s/%s/%s", VELSHW_DIR_SYS_BLOCK, info->szName,
             "queue/logical_block_size");
    vlibc::UniqueFile fp(fopen(file, "re"));
    char line[64];
    if (!fp) {
        VELSHW_LOG_ERR("Fail to fopen [%s]. errno=%m", file);
    } else if (fgets(line, sizeof(line), fp.get()) == nullptr) {
        VELSHW_LOG_ERR("Fail to get disk logical block size");
    } else {
        info->logicalBlockSize = static_cast<int32_t>(strtol(line, nullptr, 10));
        return true;
    }
    VELSHW_LOG_ERR("Fail to get disk logical block size");
    return false;
}

} // namespace

extern "C" int VELSDiskInfoRead(const char *szDisk, DISK_INFO **ppInfo) {
    if (szDisk == nullptr || ppInfo == nullptr) {
        VELSHW_LOG_ERR("bad paramters");
        return -1;
    }
    velshw::DiskInfoPtr info(static_cast<DISK_INFO *>(calloc(1, sizeof(DISK_INFO))));
    if (!info) {
        VELSHW_LOG_ERR("Failed to calloc for %s, errno=%m", szDisk);
        return -1;
    }
    if (VELSDiskPathParse(szDisk, &info->location) != 0) {
        VELSHW_LOG_ERR("Failed to parse disk path %s", szDisk);
        return -1;
    }
    char base[128] = "";
    if (VELSDiskPartitionNumRemove(szDisk, base, sizeof(base)) != 0)
        return -1;
    const char *name = strncmp(base, "/dev/", 5) == 0 ? base + 5 : base;
    // A name or path that does not fit its field would name another disk: refused, not cut.
    if (name[0] == '\0' || strlen(name) >= sizeof(info->szName) ||
        strlen(name) + 5 >= sizeof(info->szPath)) {
        VELSHW_LOG_ERR("Failed to parse disk path %s", szDisk);
        return -1;
    }
    size_t length = strlen(name);
    memcpy(info->szName, name, length + 1);
    memcpy(info->szPath, "/dev/", 5);
    memcpy(info->szPath + 5, name, length + 1);
    if (VELSDiskModelGet(info->szPath, info->szModel, sizeof(info->szModel)) != 0)
        info->szModel[0] = '\0';
    if (!ReadSize(info->szPath, info.get()))
        return -1;
    if (VELSDiskIsSecureErasing(info->szPath) == 1) {
        info->blSecureErasing = 1;
        info->logicalBlockSize = 0;
    } else {
        info->blSecureErasing = 0;
        if (!ReadLogicalBlockSize(info.get()))
            return -1;
    }
    *ppInfo = info.release();
    return 1;
}

extern "C" int VELSDiskInfoGet(const char *szDisk, DISK_INFO **ppInfo) {
    if (szDisk == nullptr || ppInfo == nullptr) {
        VELSHW_LOG_ERR("bad paramters");
        return -1;
    }
    int r = VELSDiskInfoRead(szDisk, ppInfo);
    if (r <= 0) {
        VELSHW_LOG_ERR("fail to get disk information");
        return r;
    }
    if (!VLIBCConfIsVirtualPlatform())
        (*ppInfo)->temperature = VELSDiskTemperatureGet((*ppInfo)->szPath);
    return r;
}
