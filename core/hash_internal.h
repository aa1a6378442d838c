// Internals of VLIBSZHASH shared by its operations and its tests.
#pragma once

#include <vlibc/hash.h>

#include <cstddef>

namespace vlibc::hash {

// Sum of the key's little-endian 32-bit groups (the last one zero-padded) modulo buckets.
unsigned BucketIndex(const char *key, int buckets);
// Slot of the live entry for key, or -1.
int Lookup(const VLIBSZHASH *hash, const char *key);
// Slot a store of key goes to: its live slot, else the first reusable slot of its probe sequence
// (the home slot itself only when it was never used), or -1.
int FindStoreSlot(const VLIBSZHASH *hash, const char *key);
// Bytes of a block with that many buckets and that string area.
size_t BlockSize(int buckets, int capacity);
// A zero-filled block with that many buckets and that string area, or null.
VLIBSZHASH *NewBlock(int buckets, int capacity);
// Whether p points into the block.
bool Contains(const VLIBSZHASH *hash, const char *p);

} // namespace vlibc::hash
