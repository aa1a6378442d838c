// VLIBCHashAlloc, VLIBCSzHashFree.
#include "hash_internal.h"

#include <vlibc/error.h>

#include <cstdlib>

extern "C" VLIBSZHASH *VLIBCHashAlloc(int size) {
    const int capacity = size > VLIBC_HASH_MIN_CAPACITY ? size : VLIBC_HASH_MIN_CAPACITY;
    VLIBSZHASH *hash = vlibc::hash::NewBlock(VLIBC_HASH_DEFAULT_BUCKETS, capacity);
    if (hash == nullptr)
        VLIBC_ERR_SET(ERR_OUT_OF_MEMORY);
    return hash;
}

extern "C" void VLIBCSzHashFree(VLIBSZHASH *hash) {
    free(hash);
}
