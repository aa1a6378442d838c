// Allocation, release and the block-level helpers of the string list.
#include "list_internal.h"

#include <vlibc/error.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

// Other programs share this layout: the header is 32 bytes and the entry array follows it.
static_assert(sizeof(void *) == 8, "the list layout assumes 64-bit pointers");
static_assert(offsetof(VLIBSZLIST, size) == 0);
static_assert(offsetof(VLIBSZLIST, count) == 4);
static_assert(offsetof(VLIBSZLIST, free) == 8);
static_assert(offsetof(VLIBSZLIST, kind) == 12);
static_assert(offsetof(VLIBSZLIST, stringStart) == 16);
static_assert(offsetof(VLIBSZLIST, gapFiller) == 24);
static_assert(offsetof(VLIBSZLIST, entries) == vlibc::list::kHeaderSize);
static_assert(sizeof(VLIBSZLIST) == vlibc::list::kHeaderSize);
static_assert(sizeof(char *) == vlibc::list::kEntrySize);

namespace vlibc::list {

void Init(VLIBSZLIST *list, int32_t size, int32_t kind) {
    list->size = size;
    list->count = 0;
    list->free = size - kHeaderSize;
    list->kind = kind;
    list->stringStart = BlockEnd(list);
    list->gapFiller = BlockEnd(list) - 1;
    *list->gapFiller = '\0';
}

int64_t StringCost(const VLIBSZLIST *list, size_t len) {
    int64_t cost = static_cast<int64_t>(len) + 1;
    if (len == 0 && list->stringStart == BlockEnd(list)) {
        ++cost;
    }
    return cost;
}

char *StoreString(VLIBSZLIST *list, const char *s, size_t len) {
    list->stringStart -= StringCost(list, len);
    std::memcpy(list->stringStart, s, len);
    list->stringStart[len] = '\0';
    return list->stringStart;
}

VLIBSZLIST *Clone(const VLIBSZLIST *list) {
    auto *copy = static_cast<VLIBSZLIST *>(std::malloc(static_cast<size_t>(list->size)));
    if (copy == nullptr) {
        return nullptr;
    }
    std::memcpy(copy, list, static_cast<size_t>(list->size));
    const char *oldBase = reinterpret_cast<const char *>(list);
    char *newBase = reinterpret_cast<char *>(copy);
    auto move = [&](char *p) { return newBase + (p - oldBase); };
    copy->stringStart = move(list->stringStart);
    copy->gapFiller = move(list->gapFiller);
    for (int32_t i = 0; i < list->count; ++i) {
        copy->entries[i] = move(list->entries[i]);
    }
    return copy;
}

} // namespace vlibc::list

extern "C" VLIBSZLIST *VLIBCSzListAlloc(int size) {
    if (size < LIST_MIN_SIZE) {
        size = LIST_MIN_SIZE;
    }
    auto *list = static_cast<VLIBSZLIST *>(std::malloc(static_cast<size_t>(size)));
    if (list == nullptr)
        return VLIBC_ERR_FAIL_AS(ERR_OUT_OF_MEMORY, nullptr);
    vlibc::list::Init(list, size, LIST_UNSORTED);
    return list;
}

extern "C" void VLIBCSzListFree(VLIBSZLIST *list) {
    std::free(list);
}
