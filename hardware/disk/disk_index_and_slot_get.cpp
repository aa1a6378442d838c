// VELSDiskIndexAndSlotGet: the index (its ATA port) and PCI slot of an M.2 adapter-card device.
#include <velshw/disk.h>
#include <velshw/system.h>
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/hash.h>
#include <vlibc/list.h>
#include <vlibc/owners.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glob.h>
#include <string>

#include "velshw_log.h"
#include "velshw_paths.h"

namespace {

int AtaPortNoGet(const char *name, int *pIndex) {
    char pattern[4096];
    snprintf(pattern, sizeof(pattern), VELSHW_FMT_SYS_ATA_PORT_NO, name);
    glob_t g{};
    int rc = glob(pattern, 0, nullptr, &g);
    if (rc == GLOB_NOSPACE) {
        globfree(&g);
        VELSHW_LOG_ERR("out of memory to alloc glob function when looking for:%s", pattern);
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
    if (rc != 0 || g.gl_pathc == 0) {
        globfree(&g);
        VELSHW_LOG_ERR("glob found nothing: %s", pattern);
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    }
    VLIBSZLIST *raw = VLIBCSzListAlloc(1024);
    int lines = raw != nullptr ? VLIBCFileReadLines(g.gl_pathv[0], &raw) : -1;
    vlibc::SzListPtr list(raw);
    globfree(&g);
    const char *first = lines == 0 && list->count > 0 ? VLIBCSzListGet(list.get(), 0) : nullptr;
    if (first == nullptr || sscanf(first, "%d", pIndex) != 1) {
        VELSHW_LOG_ERR("Fail to read ata port_no of %s", name);
        return VLIBC_ERR_FAIL(ERR_READ_FAILED);
    }
    return 0;
}

// The "pciN" key whose PCI device id is a component of the disk's real sysfs path.
int PciSlotGet(const char *name, int *pSlot) {
    VLIBSZHASH *rawHash = VLIBCHashAlloc(1024);
    int entries =
        rawHash != nullptr ? VLIBCFileGetSection(VELSHW_PATH_EXTENSION_PORTS, "pci", &rawHash) : -1;
    vlibc::SzHashPtr hash(rawHash);
    if (entries < 1) {
        VELSHW_LOG_ERR("fail to get all pci device Ids from %s", VELSHW_PATH_EXTENSION_PORTS);
        return VLIBC_ERR_FAIL(ERR_KEY_NOT_FOUND);
    }
    VLIBSZLIST *rawKeys = VLIBCSzListAlloc(1024);
    int keys = rawKeys != nullptr ? VLIBCSzHashEnumKey(hash.get(), &rawKeys) : -1;
    vlibc::SzListPtr keyList(rawKeys);
    if (keys < 1) {
        VELSHW_LOG_ERR("fail to enum all pci device ports");
        return VLIBC_ERR_FAIL(ERR_KEY_NOT_FOUND);
    }
    std::string block = std::string(VELSHW_DIR_SYS_BLOCK) + "/" + name;
    vlibc::FreePtr<char> real(realpath(block.c_str(), nullptr));
    if (!real) {
        VELSHW_LOG_ERR("Fail to get real path of %s", block.c_str());
        return VLIBC_ERR_FAIL(ERR_STAT_FAILED);
    }
    char *save = nullptr;
    for (char *part = strtok_r(real.get(), "/", &save); part != nullptr;
         part = strtok_r(nullptr, "/", &save)) {
        for (int i = 0; i < keyList->count; i++) {
            const char *key = VLIBCSzListGet(keyList.get(), i);
            const char *id = key != nullptr ? VLIBCSzHashGetValue(hash.get(), key) : nullptr;
            // The whole component must be the id: "0000:00:01.1" is not "0000:00:01.10".
            if (id == nullptr || strcmp(part, id) != 0)
                continue;
            if (sscanf(key, "pci%d", pSlot) != 1) {
                VELSHW_LOG_ERR("Fail to paring pci slot from %s", key);
                return VLIBC_ERR_FAIL(ERR_BAD_FORMAT);
            }
            return 0;
        }
    }
    VELSHW_LOG_ERR("Fail to get disk PCI slot: %s", block.c_str());
    return VLIBC_ERR_FAIL(ERR_KEY_NOT_FOUND);
}

} // namespace

extern "C" int VELSDiskIndexAndSlotGet(const char *szDevPath, int *pIndex, int *pSlot) {
    if (szDevPath == nullptr || pIndex == nullptr || pSlot == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    char base[128];
    if (VELSDiskPartitionNumRemove(szDevPath, base, sizeof(base)) != 0) {
        VELSHW_LOG_ERR("Fail to remove the partition number of %s", szDevPath);
        return -1;
    }
    const char *name = VELSDiskDevNameStrip(base);
    if (AtaPortNoGet(name, pIndex) != 0)
        return -1;
    int model = VELSM2AdapterCardModelGet(szDevPath);
    if (model == M2_CARD_MODEL_NONE) {
        VELSHW_LOG_ERR("Unknown M2 card model: %s", szDevPath);
        return VLIBC_ERR_FAIL(ERR_KEY_NOT_FOUND);
    }
    if (model == M2_CARD_MODEL_NO_REMAP) {
        char version[64];
        VELSHwVersionGet(version, sizeof(version));
        VELSHW_LOG_ERR("disk index and slot remap failed");
        return VLIBC_ERR_FAIL(ERR_KEY_NOT_FOUND);
    }
    return PciSlotGet(name, pSlot);
}
