// ErrUPDTAdjustPartitionSize: erase blocks move from partitions with room to those whose new
// image does not fit, and the partitions after a changed one move with it.
#include <updt/flash.h>

#include <strings.h>

#include "updt_flash_internal.h"

namespace {

bool MayGiveBlocks(const UPDT_MTD_PATCH &r) {
    return !UPDTFlashNameReserved(r.partition) && strcasecmp(r.partition, "RedBoot.msys") != 0;
}

// The record with the most spare blocks among those that may give some, other than taker;
// -1 when there is none. Ties go to the first.
int Donor(const UPDT_MTD_PATCH *table, int count, int taker) {
    int donor = -1;
    for (int j = 0; j < count; ++j) {
        if (j == taker || !MayGiveBlocks(table[j]))
            continue;
        if (donor < 0 || table[j].balance > table[donor].balance)
            donor = j;
    }
    return donor;
}

} // namespace

extern "C" int ErrUPDTAdjustPartitionSize(UPDT_MTD_PATCH *table, int count) {
    namespace fl = updt::flash;
    if (table == nullptr || count <= 0) {
        UPDT_FLASH_LOG("parameter error ");
        return -1;
    }
    const int walked = fl::Walked(count);
    for (int i = 0; i < walked; ++i) {
        // A reserved partition is never given blocks: one that lacks them cannot be helped.
        if (table[i].balance < 0 && UPDTFlashNameReserved(table[i].partition)) {
            UPDT_FLASH_LOG("negative balance");
            return -1;
        }
        while (table[i].balance < 0) {
            int donor = Donor(table, walked, i);
            if (donor < 0 || table[donor].balance <= 0) {
                UPDT_FLASH_LOG("negative balance");
                return -1;
            }
            table[donor].delta -= 1;
            table[donor].balance -= 1;
            table[i].delta += 1;
            table[i].balance += 1;
        }
    }
    int64_t shift = 0;
    for (int i = 0; i < walked && table[i].partition[0] != '\0'; ++i) {
        UPDT_MTD_PATCH &r = table[i];
        if (UPDTFlashNameReserved(r.partition))
            continue;
        if (shift != 0 || r.delta != 0) {
            r.fneedupdate = 1;
            r.start = static_cast<uint32_t>(r.start + shift * gEraseBlockSize);
            r.size =
                static_cast<uint32_t>(r.size + static_cast<int64_t>(r.delta) * gEraseBlockSize);
            shift += r.delta;
        }
    }
    return 0;
}
