// Removing entries from a string list; only the entry slot is reclaimed, not the string bytes.
#include "list_internal.h"

#include <vlibc/error.h>

#include <cstring>

using namespace vlibc::list;

extern "C" const char *VLIBCSzListRemove(VLIBSZLIST *list, int index) {
    if (list == nullptr || index < 0 || index >= list->count || list->count == 0)
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, nullptr);
    const char *taken = list->entries[index];
    std::memmove(&list->entries[index], &list->entries[index + 1],
                 static_cast<size_t>(list->count - index - 1) * sizeof(char *));
    --list->count;
    list->free += kEntrySize;
    return taken;
}

extern "C" const char *VLIBCSzListRemoveFirst(VLIBSZLIST *list) {
    if (list == nullptr)
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, nullptr);
    return VLIBCSzListRemove(list, 0);
}

extern "C" const char *VLIBCSzListRemoveLast(VLIBSZLIST *list) {
    if (list == nullptr)
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, nullptr);
    return VLIBCSzListRemove(list, list->count - 1);
}

extern "C" void VLIBCSzListRemoveAll(VLIBSZLIST *list) {
    if (list == nullptr) {
        return;
    }
    list->count = 0;
    list->free = list->size - kHeaderSize;
    list->stringStart = BlockEnd(list);
}
