// Reading one entry of a string list.
#include "list_internal.h"

#include <vlibc/error.h>

extern "C" const char *VLIBCSzListGet(const VLIBSZLIST *list, int index) {
    if (list == nullptr || index < 0 || index >= list->count) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    return list->entries[index];
}
