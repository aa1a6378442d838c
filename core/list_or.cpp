// The union of two string lists, in place or into a new list.
#include "list_internal.h"

#include <vlibc/error.h>
#include <vlibc/str.h>

#include <climits>
#include <cstring>
#include <memory>

using namespace vlibc::list;

namespace {

int FindByKind(const VLIBSZLIST *list, int kind, const char *s) {
    return kind == LIST_CASE_SORTED ? VLIBCSzListCaseFind(list, s) : VLIBCSzListFind(list, s);
}

bool InFirst(const VLIBSZLIST *list, int32_t n, const char *s) {
    for (int32_t i = 0; i < n; ++i) {
        if (!IsGap(list, list->entries[i]) && std::strcmp(list->entries[i], s) == 0) {
            return true;
        }
    }
    return false;
}

// Pushes the live entries of from into *pTo.
bool PushAll(VLIBSZLIST **pTo, const VLIBSZLIST *from) {
    for (int32_t i = 0; i < from->count; ++i) {
        if (!IsGap(from, from->entries[i]) && VLIBCSzListPush(pTo, from->entries[i]) < 0) {
            return false;
        }
    }
    return true;
}

// Each union below builds into *pOut. dst is the destination as it stood (a separate list when
// the union goes into a new one, else *pOut itself, already compacted). In place dst is *pOut,
// which any push may move: only its count is taken from it before the first push.

// Neither list sorted: the destination's entries, then the source's that it lacks, in order.
bool UnionUnsorted(VLIBSZLIST **pOut, const VLIBSZLIST *dst, const VLIBSZLIST *src, bool makeNew) {
    if (makeNew && !PushAll(pOut, dst)) {
        return false;
    }
    const int32_t original = (*pOut)->count;
    for (int32_t j = 0; j < src->count; ++j) {
        const char *s = src->entries[j];
        if (!IsGap(src, s) && !InFirst(*pOut, original, s) && VLIBCSzListPush(pOut, s) < 0) {
            return false;
        }
    }
    return true;
}

// A sorted source into an unsorted destination: the source's entries, then the destination's
// that the source lacks.
bool UnionSortedSource(VLIBSZLIST **pOut, const VLIBSZLIST *dst, const VLIBSZLIST *src, int srcKind,
                       bool makeNew) {
    const int32_t dstCount = dst->count;
    if (!PushAll(pOut, src)) {
        return false;
    }
    if (makeNew) {
        for (int32_t i = 0; i < dstCount; ++i) {
            const char *d = dst->entries[i];
            if (!IsGap(dst, d) && FindByKind(src, srcKind, d) < 0 && VLIBCSzListPush(pOut, d) < 0) {
                return false;
            }
        }
        return true;
    }
    // In place the destination's own copy of a shared string goes; the source's stays.
    for (int32_t i = dstCount - 1; i >= 0; --i) {
        if (FindByKind(src, srcKind, (*pOut)->entries[i]) >= 0) {
            VLIBCSzListRemove(*pOut, i);
        }
    }
    return true;
}

// An unsorted source into a sorted destination: the source's entries it lacks are added, and
// the result sorted again (in place).
bool UnionUnsortedSource(VLIBSZLIST **pOut, const VLIBSZLIST *dst, const VLIBSZLIST *src,
                         int dstKind, bool makeNew) {
    if (makeNew) {
        if (!PushAll(pOut, dst)) {
            return false;
        }
    } else {
        (*pOut)->kind = LIST_UNSORTED;
    }
    for (int32_t j = 0; j < src->count; ++j) {
        const char *s = src->entries[j];
        if (!IsGap(src, s) && FindByKind(*pOut, dstKind, s) < 0 && VLIBCSzListPush(pOut, s) < 0) {
            return false;
        }
    }
    if (!makeNew) {
        VLIBCSzListSort(*pOut, dstKind);
    }
    return true;
}

// Both sorted, the same kind: a merge.
bool UnionMerge(VLIBSZLIST **pOut, const VLIBSZLIST *dst, const VLIBSZLIST *src, int dstKind,
                bool makeNew) {
    const int32_t dstCount = dst->count;
    if (!makeNew) {
        (*pOut)->kind = LIST_UNSORTED;
    }
    int32_t i = 0;
    int32_t j = 0;
    while (i < dstCount && j < src->count) {
        // In place the destination may move with every push: read its entries afresh.
        const char *d = makeNew ? dst->entries[i] : (*pOut)->entries[i];
        const char *s = src->entries[j];
        // A list relabelled sorted without a sort may still hold gap fillers: they are no
        // strings of the union.
        if (makeNew && IsGap(dst, d)) {
            ++i;
            continue;
        }
        if (IsGap(src, s)) {
            ++j;
            continue;
        }
        int c;
        if (dstKind == LIST_CASE_SORTED) {
            c = VLIBCUnicodeUTF8StrCaseCmp(d, s);
            if (c == -2) {
                return false;
            }
        } else {
            c = std::strcmp(d, s);
        }
        if (c <= 0) {
            if (makeNew && VLIBCSzListPush(pOut, d) < 0) {
                return false;
            }
            ++i;
            if (c == 0) {
                ++j;
            }
        } else {
            if (VLIBCSzListPush(pOut, s) < 0) {
                return false;
            }
            ++j;
        }
    }
    // The destination's entries after the last source entry belong to the union too.
    for (; makeNew && i < dstCount; ++i) {
        if (!IsGap(dst, dst->entries[i]) && VLIBCSzListPush(pOut, dst->entries[i]) < 0) {
            return false;
        }
    }
    for (; j < src->count; ++j) {
        if (!IsGap(src, src->entries[j]) && VLIBCSzListPush(pOut, src->entries[j]) < 0) {
            return false;
        }
    }
    VLIBCSzListSort(*pOut, dstKind);
    return true;
}

bool Union(VLIBSZLIST **pOut, const VLIBSZLIST *dst, const VLIBSZLIST *src, int dstKind,
           int srcKind, bool makeNew) {
    const bool dstSorted = IsSortedKind(dstKind);
    const bool srcSorted = IsSortedKind(srcKind);
    if (!dstSorted && !srcSorted)
        return UnionUnsorted(pOut, dst, src, makeNew);
    if (!dstSorted)
        return UnionSortedSource(pOut, dst, src, srcKind, makeNew);
    if (!srcSorted)
        return UnionUnsortedSource(pOut, dst, src, dstKind, makeNew);
    return UnionMerge(pOut, dst, src, dstKind, makeNew);
}

} // namespace

extern "C" VLIBSZLIST *VLIBCSzListOr(VLIBSZLIST **pDestination, const VLIBSZLIST *source,
                                     int flags) {
    if (pDestination == nullptr || *pDestination == nullptr || source == nullptr)
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, nullptr);
    const int dstKind = (*pDestination)->kind;
    const int srcKind = source->kind;
    if (IsSortedKind(dstKind) && IsSortedKind(srcKind) && dstKind != srcKind)
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, nullptr);
    // A union with itself would read the source from a block that the first growing push frees.
    vlibc::SzListPtr selfCopy;
    if (source == *pDestination) {
        selfCopy.reset(Clone(source));
        if (!selfCopy)
            return VLIBC_ERR_FAIL_AS(ERR_OUT_OF_MEMORY, nullptr);
        source = selfCopy.get();
    }

    if (flags & LIST_OR_NEW) {
        const VLIBSZLIST *dst = *pDestination;
        const int64_t size =
            static_cast<int64_t>(dst->size) - dst->free + source->size - source->free;
        if (size > INT_MAX)
            return VLIBC_ERR_FAIL_AS(ERR_OUT_OF_MEMORY, nullptr);
        VLIBSZLIST *result = VLIBCSzListAlloc(static_cast<int>(size));
        if (result == nullptr) {
            return nullptr;
        }
        if (!Union(&result, dst, source, dstKind, srcKind, true)) {
            VLIBCSzListFree(result);
            return nullptr;
        }
        return result;
    }

    VLIBCSzListCompact(*pDestination);
    if (!Union(pDestination, *pDestination, source, dstKind, srcKind, false)) {
        // The sorted paths relabel the destination unsorted while they work; a failure must not
        // leave a sorted list behind as an unsorted one.
        if ((*pDestination)->kind != dstKind) {
            VLIBCSzListSort(*pDestination, dstKind);
        }
        return nullptr;
    }
    return *pDestination;
}
