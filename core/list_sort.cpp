// Sorting a string list by byte order or by case-insensitive Unicode order.
#include "list_internal.h"
#include "str_internal.h"

#include <vlibc/str.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

using namespace vlibc::list;

namespace {

void SortByBytes(VLIBSZLIST *list) {
    std::sort(list->entries, list->entries + list->count,
              [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
}

struct CaseKey {
    char *entry;
    vlibc::str::UCharBuffer upper; // null when the string cannot be collated (not UTF-8)
};

// The sort needs one consistent total order, also when some strings cannot be collated:
// collated strings come first in collation order, ties and the strings the collator cannot take
// (after all the others) in byte order. Each string is upper-cased once, not per comparison.
void SortByCase(VLIBSZLIST *list) {
    UCollator *collator = VLIBCUnicodeOpenCollator();
    std::vector<CaseKey> keys;
    try {
        keys.reserve(static_cast<size_t>(list->count));
        for (int32_t i = 0; i < list->count; ++i) {
            CaseKey key{list->entries[i], nullptr};
            if (collator != nullptr && vlibc::str::UpperUTF16(key.entry, key.upper) < 0) {
                key.upper.reset();
            }
            keys.push_back(std::move(key));
        }
    } catch (const std::bad_alloc &) {
        SortByBytes(list);
        return;
    }
    std::sort(keys.begin(), keys.end(), [collator](const CaseKey &a, const CaseKey &b) {
        if (a.upper && b.upper) {
            const UCollationResult r = ucol_strcoll(collator, a.upper.get(), -1, b.upper.get(), -1);
            if (r != UCOL_EQUAL) {
                return r == UCOL_LESS;
            }
        } else if (a.upper || b.upper) {
            return a.upper != nullptr;
        }
        return std::strcmp(a.entry, b.entry) < 0;
    });
    for (int32_t i = 0; i < list->count; ++i) {
        list->entries[i] = keys[static_cast<size_t>(i)].entry;
    }
}

} // namespace

extern "C" void VLIBCSzListSort(VLIBSZLIST *list, int kind) {
    if (list == nullptr) {
        return;
    }
    if (list->kind == LIST_UNSORTED) {
        if (kind & LIST_SORTED) {
            VLIBCSzListCompact(list);
            SortByBytes(list);
        } else if (kind & LIST_CASE_SORTED) {
            VLIBCSzListCompact(list);
            SortByCase(list);
        }
    }
    list->kind = kind;
}
