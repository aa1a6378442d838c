// Reading one entry of a string list.
#include "list_internal.h"

#include <vlibc/error.h>

extern "C" const char *VLIBCSzListGet(const VLIBSZLIST *list, int index) {
    if (list == nullptr || index < 0 || index >= list->count)
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, nullptr);
    return list->entries[index];
}
