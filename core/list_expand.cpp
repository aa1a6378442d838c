// Growing a string list into a block of twice the size, and dropping gap fillers.
#include "list_internal.h"

#include <vlibc/error.h>

#include <climits>
#include <cstdlib>
#include <cstring>

using namespace vlibc::list;

extern "C" VLIBSZLIST *VLIBCSzListExpand(VLIBSZLIST *list) {
    if (list == nullptr)
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, nullptr);
    if (list->size > INT_MAX / 2)
        return VLIBC_ERR_FAIL_AS(ERR_OUT_OF_MEMORY, nullptr);
    const int32_t size = list->size * 2;
    auto *bigger = static_cast<VLIBSZLIST *>(std::malloc(static_cast<size_t>(size)));
    if (bigger == nullptr)
        return VLIBC_ERR_FAIL_AS(ERR_OUT_OF_MEMORY, nullptr);
    Init(bigger, size, list->kind);
    bigger->count = list->count;
    // Only live entries are copied: the bytes of removed strings are reclaimed here.
    for (int32_t i = 0; i < list->count; ++i) {
        const char *entry = list->entries[i];
        if (IsGap(list, entry)) {
            bigger->entries[i] = bigger->gapFiller;
            bigger->free -= kEntrySize;
        } else {
            const size_t len = std::strlen(entry);
            const int64_t cost = StringCost(bigger, len);
            bigger->entries[i] = StoreString(bigger, entry, len);
            bigger->free -= static_cast<int32_t>(kEntrySize + cost);
        }
    }
    std::free(list);
    return bigger;
}

void VLIBCSzListCompact(VLIBSZLIST *list) {
    int32_t kept = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        if (!IsGap(list, list->entries[i])) {
            list->entries[kept++] = list->entries[i];
        }
    }
    list->free += (list->count - kept) * kEntrySize;
    list->count = kept;
}
