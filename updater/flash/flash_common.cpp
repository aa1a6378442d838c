// Shared pieces of the flash partition update: the tables, name and size rules, dd, the
// reserved names and the lookup of a FIS entry by name.
#include <updt/flash.h>
#include <updt/updater.h>
#include <vlibc/proc.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <strings.h>

#include "execute.h"
#include "updt_flash_internal.h"
#include "updt_paths.h"

uint32_t gEraseBlockSize = 0;
UPDT_MTD_PATCH gUPDTMtdPatch[UPDT_MTD_PATCH_MAX] = {};
int gUPDTMtdPatchCount = 0;

namespace updt::flash {

bool NameUsable(const char *name, size_t max) {
    if (name == nullptr || name[0] == '\0')
        return false;
    size_t len = strnlen(name, max);
    return len < max && memchr(name, '/', len) == nullptr;
}

uint64_t BlocksFor(uint64_t datalen, uint32_t eraseBlock) {
    return eraseBlock == 0 ? 0 : datalen / eraseBlock + (datalen % eraseBlock != 0 ? 1 : 0);
}

int32_t Balance(uint32_t size, uint64_t nblock, uint32_t eraseBlock) {
    int64_t have = eraseBlock == 0 ? 0 : size / eraseBlock;
    int64_t need = static_cast<int64_t>(std::min<uint64_t>(nblock, INT64_MAX / 2));
    return static_cast<int32_t>(std::clamp<int64_t>(have - need, INT32_MIN, INT32_MAX));
}

int Walked(int count) {
    return std::clamp(count, 0, UPDT_MTD_PATCH_MAX);
}

void BuildPartitions(const UPDT_MTD_PATCH *table, int count, bool original,
                     UPDT_MSYS_PARTITION out[UPDT_MTD_PATCH_MAX]) {
    memset(out, 0, sizeof(UPDT_MSYS_PARTITION) * UPDT_MTD_PATCH_MAX);
    int64_t shift = 0;
    bool walking = true; // the adjustment's walk ends at the first record without a name
    for (int i = 0; i < Walked(count); ++i) {
        const UPDT_MTD_PATCH &r = table[i];
        // Names come from the 16-byte FIS field, so they fit with their NUL.
        memcpy(out[i].name, r.partition, strnlen(r.partition, sizeof(out[i].name) - 1));
        int64_t start = r.start;
        int64_t size = r.size;
        walking = walking && r.partition[0] != '\0';
        if (original && walking && !UPDTFlashNameReserved(r.partition)) {
            start -= shift * gEraseBlockSize;
            size -= static_cast<int64_t>(r.delta) * gEraseBlockSize;
            shift += r.delta;
        }
        out[i].offset = static_cast<uint32_t>(start);
        out[i].size = static_cast<uint32_t>(size);
    }
}

int Dd(const std::string &in, const std::string &out, const std::string &shown) {
    const std::string ifArg = "if=" + in;
    const std::string ofArg = "of=" + out;
    int rc = VLIBCExecl(UPDT_TOOL_DD, PROC_FORK_STD_NO_CHDIR, ifArg.c_str(), ofArg.c_str(),
                        "bs=16384", static_cast<const char *>(nullptr));
    return ExecuteResult(shown.c_str(), rc);
}

std::string MtdDevice(int n) {
    char device[64];
    snprintf(device, sizeof(device), "%s%d", UPDT_PATH_MTD_PREFIX, n);
    return device;
}

std::string BackupFile(const char *partition) {
    return std::string(gUPDTUpdateDir) + "/" UPDT_FLASH_BACKUP_DIR "/mtd_" + partition;
}

} // namespace updt::flash

extern "C" int UPDTFlashNameReserved(const char *name) {
    if (name == nullptr)
        return 0;
    for (const char *reserved : {"vendor", "RedBoot Config", "FIS directory"}) {
        if (strcasecmp(name, reserved) == 0)
            return 1;
    }
    return 0;
}

extern "C" int UPDTFisIndexByName(const char *name, const UPDT_FIS_ENTRY *entries, int count) {
    if (name == nullptr || entries == nullptr)
        return -1;
    for (int i = 0; i < count; ++i) {
        if (strncasecmp(entries[i].name, name, sizeof(entries[i].name)) == 0 &&
            strlen(name) < sizeof(entries[i].name))
            return i;
    }
    return -1;
}
