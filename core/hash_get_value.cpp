// VLIBCSzHashGetValue, VLIBCSzHashRemoveKey.
#include "hash_internal.h"

extern "C" const char *VLIBCSzHashGetValue(const VLIBSZHASH *hash, const char *key) {
    if (hash == nullptr || key == nullptr)
        return nullptr;
    const int slot = vlibc::hash::Lookup(hash, key);
    return slot < 0 ? nullptr : hash->slots[slot].value;
}

extern "C" const char *VLIBCSzHashRemoveKey(VLIBSZHASH *hash, const char *key) {
    if (hash == nullptr || key == nullptr)
        return nullptr;
    const int slot = vlibc::hash::Lookup(hash, key);
    if (slot < 0)
        return nullptr;
    // The value pointer stays: the slot becomes a tombstone that keeps later probes going.
    hash->slots[slot].key = nullptr;
    hash->count--;
    return hash->slots[slot].value;
}
