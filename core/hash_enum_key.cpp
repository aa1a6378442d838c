// VLIBCSzHashEnumKey: the live keys in slot order.
#include <vlibc/hash.h>

extern "C" int VLIBCSzHashEnumKey(const VLIBSZHASH *hash, VLIBSZLIST **pList) {
    if (hash == nullptr)
        return -1;
    if (hash->count == 0)
        return 0;
    int n = 0;
    for (int i = 0; i < hash->buckets; ++i) {
        const char *key = hash->slots[i].key;
        if (key == nullptr)
            continue;
        if (pList != nullptr && VLIBCSzListPush(pList, key) < 0)
            return -1;
        ++n;
    }
    return n;
}
