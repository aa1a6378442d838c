// VLIBCSzHashSetValue: store, with room made by a rebuild when the string area or the slot
// table runs short.
#include "hash_internal.h"

#include <vlibc/error.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

using namespace vlibc::hash;

// Copies key and value into the string area (room is made) and points slot i at them.
void StoreNew(VLIBSZHASH *hash, int i, const char *key, size_t keyLen, const char *value,
              size_t valueLen) {
    char *k = hash->next;
    memcpy(k, key, keyLen + 1);
    char *v = k + keyLen + 1;
    memcpy(v, value, valueLen + 1);
    hash->next = v + valueLen + 1;
    hash->free -= int(keyLen + 1 + valueLen + 1);
    hash->slots[i].key = k;
    hash->slots[i].value = v;
    hash->count++;
}

// The live entries of old, in slot order, in a new block; tombstones and dead bytes are dropped.
VLIBSZHASH *Rebuild(const VLIBSZHASH *old, int buckets, int capacity) {
    VLIBSZHASH *hash = NewBlock(buckets, capacity);
    if (hash == nullptr)
        return VLIBC_ERR_FAIL_AS(ERR_OUT_OF_MEMORY, nullptr);
    for (int i = 0; i < old->buckets; ++i) {
        const VLIBSZHASH_SLOT &s = old->slots[i];
        if (s.key == nullptr)
            continue;
        StoreNew(hash, FindStoreSlot(hash, s.key), s.key, strlen(s.key), s.value, strlen(s.value));
    }
    return hash;
}

// Room for need more bytes. The table grows to 4 x buckets - 5 once fewer than a quarter of
// its slots are free. Returns hash itself when nothing had to change, a rebuilt block (the old
// one still allocated), or null with hash untouched.
VLIBSZHASH *Reserve(VLIBSZHASH *hash, long long need) {
    const int b = hash->buckets;
    const int n = hash->count;
    const long long c = hash->capacity;
    const bool grow = float(b - n) / float(b) < 0.25f;
    const long long buckets = grow ? 4LL * b - 5 : b;
    long long capacity = c;
    if (hash->free > need && !grow)
        return hash;
    if (hash->free <= need) {
        const long long a = n == 0 ? need : c / n;
        capacity = c + need + a * (b - n);
    }
    // Sizes past int would wrap the header's fields: refuse rather than corrupt the block.
    if (capacity > INT_MAX || buckets > INT_MAX / int(sizeof(VLIBSZHASH_SLOT)))
        return VLIBC_ERR_FAIL_AS(ERR_OUT_OF_MEMORY, nullptr);
    return Rebuild(hash, int(buckets), int(capacity));
}

} // namespace

extern "C" int VLIBCSzHashSetValue(VLIBSZHASH **pHash, const char *key, const char *value) {
    if (pHash == nullptr || *pHash == nullptr || key == nullptr || value == nullptr)
        return -1;
    VLIBSZHASH *hash = *pHash;
    int slot = FindStoreSlot(hash, key);
    if (slot < 0)
        return -1;
    const size_t keyLen = strlen(key);
    const size_t valueLen = strlen(value);
    const bool present = hash->slots[slot].key != nullptr;
    if (present && valueLen <= strlen(hash->slots[slot].value)) {
        // memmove: the new value may be a piece of the old one.
        memmove(hash->slots[slot].value, value, valueLen + 1);
        return slot;
    }
    try {
        // A key or value read from this very hash would dangle once the block is rebuilt.
        std::string keyCopy, valueCopy;
        if (Contains(hash, key)) {
            keyCopy.assign(key, keyLen);
            key = keyCopy.c_str();
        }
        if (Contains(hash, value)) {
            valueCopy.assign(value, valueLen);
            value = valueCopy.c_str();
        }
        const long long need =
            present ? (long long)valueLen + 1 : (long long)keyLen + 1 + (long long)valueLen + 1;
        VLIBSZHASH *room = Reserve(hash, need);
        if (room == nullptr)
            return -1;
        if (room != hash) {
            free(hash);
            hash = room;
            *pHash = hash;
            slot = FindStoreSlot(hash, key);
        }
        if (present) {
            VLIBSZHASH_SLOT &s = hash->slots[slot];
            memcpy(hash->next, value, valueLen + 1);
            s.value = hash->next;
            hash->next += valueLen + 1;
            hash->free -= int(valueLen + 1);
        } else {
            StoreNew(hash, slot, key, keyLen, value, valueLen);
        }
        return slot;
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
}
