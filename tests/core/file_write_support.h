// Small helpers for the settings-writer tests.
#pragma once

#include <vlibc/hash.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vels::test {

struct HashFree {
    void operator()(VLIBSZHASH *h) const { VLIBCSzHashFree(h); }
};
using HashPtr = std::unique_ptr<VLIBSZHASH, HashFree>;

inline HashPtr MakeHash(const std::vector<std::pair<std::string, std::string>> &pairs) {
    VLIBSZHASH *h = VLIBCHashAlloc(0);
    for (const auto &[k, v] : pairs)
        EXPECT_GE(VLIBCSzHashSetValue(&h, k.c_str(), v.c_str()), 0) << k;
    return HashPtr(h);
}

// The live keys in slot order.
inline std::vector<std::string> HashKeys(const VLIBSZHASH *h) {
    std::vector<std::string> keys;
    for (int i = 0; i < h->buckets; ++i)
        if (h->slots[i].key != nullptr)
            keys.emplace_back(h->slots[i].key);
    return keys;
}

} // namespace vels::test
