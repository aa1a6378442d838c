// Shared internals of the string list: block layout helpers and the steps with names of their
// own (the binary search and the compaction).
#pragma once

#include <vlibc/list.h>

#include <cstddef>
#include <cstdint>

// Binary search over entries low..high. Returns the index of an equal entry, or the one's
// complement of the insertion point when s is absent.
int VLIBISzListSearch(const VLIBSZLIST *list, int high, int low, const char *s, int ignoreCase);
// Drops every gap-filler entry, keeping the order of the others.
void VLIBCSzListCompact(VLIBSZLIST *list);

namespace vlibc::list {

inline constexpr int32_t kHeaderSize = 32;
inline constexpr int32_t kEntrySize = 8;

inline char *BlockEnd(const VLIBSZLIST *list) {
    return const_cast<char *>(reinterpret_cast<const char *>(list)) + list->size;
}

inline bool IsGap(const VLIBSZLIST *list, const char *entry) {
    return entry == list->gapFiller;
}

inline bool IsSortedKind(int kind) {
    return kind == LIST_SORTED || kind == LIST_CASE_SORTED;
}

// Sets up the header of a block of size bytes as an empty list of the given kind.
void Init(VLIBSZLIST *list, int32_t size, int32_t kind);

// Bytes the string area gives up to hold a string of len bytes. An empty string stored while the
// area is still empty would land on the gap filler's byte and read as a gap filler, so it is put
// one byte lower.
int64_t StringCost(const VLIBSZLIST *list, size_t len);

// Moves stringStart down by StringCost and copies s there; the caller accounts for free.
char *StoreString(VLIBSZLIST *list, const char *s, size_t len);

// A byte-for-byte copy of the block with its pointers moved to the copy; null when out of memory.
VLIBSZLIST *Clone(const VLIBSZLIST *list);

} // namespace vlibc::list
