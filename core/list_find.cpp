// Searching a string list: binary search on sorted kinds, linear scans otherwise.
#include "list_internal.h"

#include <vlibc/error.h>
#include <vlibc/str.h>

#include <cstring>

using namespace vlibc::list;

int VLIBISzListSearch(const VLIBSZLIST *list, int high, int low, const char *s, int ignoreCase) {
    if (high == -1) {
        return -1;
    }
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        int c;
        if (ignoreCase) {
            c = VLIBCUnicodeUTF8StrCaseCmp(s, list->entries[mid]);
            if (c == -2) {
                break;
            }
        } else {
            c = std::strcmp(s, list->entries[mid]);
        }
        if (c < 0) {
            high = mid - 1;
        } else if (c > 0) {
            low = mid + 1;
        } else {
            return mid;
        }
    }
    return ~low;
}

extern "C" int VLIBCSzListFind(const VLIBSZLIST *list, const char *s) {
    if (list == nullptr || s == nullptr || list->kind == LIST_CASE_SORTED)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    if (list->kind == LIST_SORTED) {
        const int r = VLIBISzListSearch(list, list->count - 1, 0, s, 0);
        return r < 0 ? -1 : r;
    }
    for (int i = 0; i < list->count; ++i) {
        if (!IsGap(list, list->entries[i]) && std::strcmp(list->entries[i], s) == 0) {
            return i;
        }
    }
    return -1;
}

extern "C" int VLIBCSzListCaseFind(const VLIBSZLIST *list, const char *s) {
    if (list == nullptr || s == nullptr || list->kind == LIST_SORTED)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    if (list->kind == LIST_CASE_SORTED) {
        const int r = VLIBISzListSearch(list, list->count - 1, 0, s, 1);
        return r < 0 ? -1 : r;
    }
    for (int i = 0; i < list->count; ++i) {
        if (!IsGap(list, list->entries[i]) &&
            VLIBCUnicodeUTF8StrCaseCmp(list->entries[i], s) == 0) {
            return i;
        }
    }
    return -1;
}
