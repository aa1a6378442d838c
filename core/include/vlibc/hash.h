/* VLIBSZHASH: a string-to-string hash kept in one heap block (header, slot table, string area).
 * Collisions probe linearly; removal leaves a tombstone. The bucket index and the growth rule
 * are fixed: the order in which keys are enumerated (and written to settings files) is the
 * slot order. */
#ifndef VLIBC_HASH_H
#define VLIBC_HASH_H

#include <vlibc/cdefs.h>
#include <vlibc/list.h>

#include <stdio.h>

VLIBC_BEGIN_DECLS

/* Number of buckets of a new hash; a rebuild grows it to 4 x buckets - 5 (31, 119, 471, ...). */
#define VLIBC_HASH_DEFAULT_BUCKETS 31
/* Smallest string area of a new hash, in bytes. */
#define VLIBC_HASH_MIN_CAPACITY 512

/* Both null: never used. Key null, value set: removed (tombstone). Both set: live. */
typedef struct {
    char *key;
    char *value;
} VLIBSZHASH_SLOT;

/* The block is 24 + 16 x buckets + capacity bytes; strings are packed upward from the end of
 * the slot table, free = bytes from next to the end of the block. */
typedef struct {
    int capacity;
    int free;
    int buckets;
    int count;
    char *next;
    VLIBSZHASH_SLOT slots[];
} VLIBSZHASH;

/* A new hash of 31 buckets and a string area of max(size, 512) bytes; null and
 * ERR_OUT_OF_MEMORY on failure. */
VLIBSZHASH *VLIBCHashAlloc(int size);
/* Frees the block; null is ignored. */
void VLIBCSzHashFree(VLIBSZHASH *hash);
/* Stores a copy of key and value; may move the hash (*pHash is updated). Returns the slot index,
 * or -1 (the caller's hash is then unchanged and still valid). */
int VLIBCSzHashSetValue(VLIBSZHASH **pHash, const char *key, const char *value);
/* The stored value (inside the block), or null when absent or an argument is null. */
const char *VLIBCSzHashGetValue(const VLIBSZHASH *hash, const char *key);
/* Removes key; returns its value (still inside the block), or null when absent. */
const char *VLIBCSzHashRemoveKey(VLIBSZHASH *hash, const char *key);
/* Number of live keys; pushes each key in slot order onto *pList when pList is given.
 * -1 for a null hash or a failed push. */
int VLIBCSzHashEnumKey(const VLIBSZHASH *hash, VLIBSZLIST **pList);
/* Writes the hash in settings-file form: "[section]\n" when section is given, then the format
 * (default "%s=%s\n") with key and value for every live slot in slot order. 0, or -1. */
int VLIBCHashFileHash2File(FILE *stream, const char *section, const VLIBSZHASH *hash,
                           const char *format);

VLIBC_END_DECLS

#ifdef __cplusplus
#include <memory>
namespace vlibc {
// The one owner of a hash for C++ callers.
struct SzHashFree {
    void operator()(VLIBSZHASH *hash) const { VLIBCSzHashFree(hash); }
};
using SzHashPtr = std::unique_ptr<VLIBSZHASH, SzHashFree>;
} // namespace vlibc
#endif

#endif
