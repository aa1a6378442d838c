// VLIBSZHASH slot arithmetic: bucket index, lookup probe and store probe.
#include "hash_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Stored files and other programs depend on this layout.
static_assert(offsetof(VLIBSZHASH, capacity) == 0);
static_assert(offsetof(VLIBSZHASH, free) == 4);
static_assert(offsetof(VLIBSZHASH, buckets) == 8);
static_assert(offsetof(VLIBSZHASH, count) == 12);
static_assert(offsetof(VLIBSZHASH, next) == 16);
static_assert(offsetof(VLIBSZHASH_SLOT, key) == 0);
static_assert(offsetof(VLIBSZHASH_SLOT, value) == sizeof(char *));
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(offsetof(VLIBSZHASH, slots) == 24);
static_assert(sizeof(VLIBSZHASH) == 24);
static_assert(sizeof(VLIBSZHASH_SLOT) == 16);
#endif

namespace vlibc::hash {

unsigned BucketIndex(const char *key, int buckets) {
    const auto *p = reinterpret_cast<const unsigned char *>(key);
    const size_t len = strlen(key);
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 4 <= len; i += 4)
        sum += uint32_t(p[i]) | uint32_t(p[i + 1]) << 8 | uint32_t(p[i + 2]) << 16 |
               uint32_t(p[i + 3]) << 24;
    uint32_t last = 0;
    for (size_t k = 0; i + k < len; ++k)
        last |= uint32_t(p[i + k]) << (8 * k);
    sum += last;
    return sum % unsigned(buckets);
}

int Lookup(const VLIBSZHASH *hash, const char *key) {
    if (key == nullptr || hash->buckets <= 0)
        return -1;
    const int b = hash->buckets;
    const int home = int(BucketIndex(key, b));
    int i = home;
    do {
        const VLIBSZHASH_SLOT &s = hash->slots[i];
        if (s.key != nullptr) {
            if (strcmp(s.key, key) == 0)
                return i;
        } else if (s.value == nullptr) {
            return -1; // never used: the key would have been stored here
        }
        i = (i + 1) % b;
    } while (i != home);
    return -1;
}

int FindStoreSlot(const VLIBSZHASH *hash, const char *key) {
    const int b = hash->buckets;
    if (b <= 0)
        return -1;
    const int home = int(BucketIndex(key, b));
    const VLIBSZHASH_SLOT &h = hash->slots[home];
    if ((h.key == nullptr && h.value == nullptr) || (h.key != nullptr && strcmp(h.key, key) == 0))
        return home;
    int reuse = -1;
    for (int i = (home + 1) % b; i != home; i = (i + 1) % b) {
        const VLIBSZHASH_SLOT &s = hash->slots[i];
        if (s.key == nullptr) {
            if (reuse < 0)
                reuse = i;
            if (s.value == nullptr)
                return reuse;
        } else if (strcmp(s.key, key) == 0) {
            return i;
        }
    }
    return reuse;
}

size_t BlockSize(int buckets, int capacity) {
    return offsetof(VLIBSZHASH, slots) + sizeof(VLIBSZHASH_SLOT) * size_t(buckets) +
           size_t(capacity);
}

VLIBSZHASH *NewBlock(int buckets, int capacity) {
    auto *hash = static_cast<VLIBSZHASH *>(calloc(1, BlockSize(buckets, capacity)));
    if (hash == nullptr)
        return nullptr;
    hash->capacity = capacity;
    hash->free = capacity;
    hash->buckets = buckets;
    hash->count = 0;
    hash->next = reinterpret_cast<char *>(hash->slots + buckets);
    return hash;
}

bool Contains(const VLIBSZHASH *hash, const char *p) {
    const auto begin = reinterpret_cast<uintptr_t>(hash);
    const auto at = reinterpret_cast<uintptr_t>(p);
    return at >= begin && at < begin + BlockSize(hash->buckets, hash->capacity);
}

} // namespace vlibc::hash
