// Inserting into a string list, growing the block when the string does not fit.
#include "list_internal.h"

#include <vlibc/error.h>

#include <climits>
#include <cstring>
#include <new>
#include <string>

using namespace vlibc::list;

extern "C" int VLIBCSzListInsert(VLIBSZLIST **pList, int index, const char *s) {
    if (pList == nullptr || *pList == nullptr || s == nullptr || index < 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    VLIBSZLIST *list = *pList;
    const int n = list->count;
    const size_t len = std::strlen(s);
    if (IsSortedKind(list->kind)) {
        int r = VLIBISzListSearch(list, n - 1, 0, s, list->kind == LIST_CASE_SORTED);
        index = r < 0 ? ~r : r;
    }
    const int64_t slots = index < n ? 1 : static_cast<int64_t>(index) - n + 1;
    const int64_t entryBytes = slots * kEntrySize;
    // The block size is a 32-bit field: a request that cannot fit in any block is refused
    // before the growth arithmetic can overflow.
    const int64_t inUse = static_cast<int64_t>(list->size) - list->free;
    if (inUse + entryBytes + static_cast<int64_t>(len) + 2 > INT_MAX)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    // A string that lives inside this list (an entry being moved or duplicated) would be freed
    // with the old block by the first growth: keep a copy while growing.
    std::string aside;
    const char *block = reinterpret_cast<const char *>(list);
    if (list->free < entryBytes + StringCost(list, len) && s >= block && s < block + list->size) {
        try {
            aside.assign(s, len);
        } catch (const std::bad_alloc &) {
            return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
        }
        s = aside.c_str();
    }
    while (list->free < entryBytes + StringCost(list, len)) {
        VLIBSZLIST *bigger = VLIBCSzListExpand(list);
        if (bigger == nullptr)
            return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
        list = bigger;
        *pList = list;
    }
    const int64_t needed = entryBytes + StringCost(list, len);
    char *copy = StoreString(list, s, len);
    if (index < n) {
        std::memmove(&list->entries[index + 1], &list->entries[index],
                     static_cast<size_t>(n - index) * sizeof(char *));
        ++list->count;
    } else {
        for (int i = n; i < index; ++i) {
            list->entries[i] = list->gapFiller;
        }
        list->count = index + 1;
    }
    list->entries[index] = copy;
    list->free -= static_cast<int32_t>(needed);
    return index;
}

extern "C" int VLIBCSzListPush(VLIBSZLIST **pList, const char *s) {
    if (pList == nullptr || *pList == nullptr || s == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    return VLIBCSzListInsert(pList, (*pList)->count, s);
}

extern "C" int VLIBCSzListInsertFirst(VLIBSZLIST **pList, const char *s) {
    if (pList == nullptr || *pList == nullptr || s == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    return VLIBCSzListInsert(pList, 0, s);
}
