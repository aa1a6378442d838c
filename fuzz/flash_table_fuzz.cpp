// The flash partition table as the flash holds it (FIS entries with any names and sizes): the
// msys patch table built from it, the block adjustment, and the partition arrays of the new and
// the old layout. The old layout must come back exactly; blocks are neither made nor lost.
#include <updt/flash.h>

#include "flash/updt_flash_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    int count = data[0] % (UPDT_MTD_PATCH_MAX + 2);
    ++data;
    --size;
    UPDT_FIS_ENTRY entries[UPDT_MTD_PATCH_MAX + 1] = {};
    // Each entry: 16 name bytes, then base, size and data length (little-endian words).
    const size_t per = UPDT_FIS_NAME_SIZE + 12;
    for (int i = 0; i < count && size >= per; ++i, data += per, size -= per) {
        memcpy(entries[i].name, data, UPDT_FIS_NAME_SIZE);
        memcpy(&entries[i].flash_base, data + 16, 4);
        memcpy(&entries[i].size, data + 20, 4);
        memcpy(&entries[i].data_length, data + 24, 4);
    }
    memset(gUPDTMtdPatch, 0, sizeof(gUPDTMtdPatch));
    if (UPDTMSysInitPatchInfo(entries, count) != 0)
        return 0;
    UPDT_MSYS_PARTITION before[UPDT_MTD_PATCH_MAX];
    updt::flash::BuildPartitions(gUPDTMtdPatch, count, false, before);
    if (ErrUPDTAdjustPartitionSize(gUPDTMtdPatch, count) != 0)
        return 0;
    long long deltas = 0;
    for (int i = 0; i < count; ++i) {
        if (gUPDTMtdPatch[i].balance < 0)
            abort();
        if (UPDTFlashNameReserved(gUPDTMtdPatch[i].partition) && gUPDTMtdPatch[i].delta != 0)
            abort();
        deltas += gUPDTMtdPatch[i].delta;
    }
    if (deltas != 0)
        abort();
    UPDT_MSYS_PARTITION old[UPDT_MTD_PATCH_MAX];
    updt::flash::BuildPartitions(gUPDTMtdPatch, count, true, old);
    if (memcmp(old, before, sizeof(old)) != 0)
        abort();
    return 0;
}
