#include <vlibc/error.h>
#include <vlibc/hash.h>
#include <vlibc/list.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using HashPtr = vlibc::SzHashPtr;
using ListPtr = vlibc::SzListPtr;

// Set through a raw pointer that the hash may replace, keeping the owner in step.
int Set(HashPtr &h, const char *key, const char *value) {
    VLIBSZHASH *raw = h.release();
    int rc = VLIBCSzHashSetValue(&raw, key, value);
    h.reset(raw);
    return rc;
}

std::vector<std::string> Keys(const VLIBSZHASH *h) {
    VLIBSZLIST *raw = VLIBCSzListAlloc(0);
    EXPECT_GE(VLIBCSzHashEnumKey(h, &raw), 0);
    ListPtr list(raw);
    std::vector<std::string> out;
    for (int i = 0; i < list->count; ++i)
        out.emplace_back(VLIBCSzListGet(list.get(), i));
    return out;
}

const char *StringArea(const VLIBSZHASH *h) {
    return reinterpret_cast<const char *>(h->slots + h->buckets);
}

} // namespace

TEST(VLIBCHashAlloc, AllocGivesThirtyOneBucketsAndAtLeast512Bytes) {
    struct {
        int size, capacity;
    } cases[] = {{0, 512}, {-5, 512}, {100, 512}, {512, 512}, {1000, 1000}};
    for (auto c : cases) {
        HashPtr h(VLIBCHashAlloc(c.size));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->buckets, 31) << c.size;
        EXPECT_EQ(h->capacity, c.capacity) << c.size;
        EXPECT_EQ(h->free, c.capacity) << c.size;
        EXPECT_EQ(h->count, 0);
        EXPECT_EQ(h->next, StringArea(h.get()));
        for (int i = 0; i < h->buckets; ++i)
            EXPECT_TRUE(h->slots[i].key == nullptr && h->slots[i].value == nullptr);
    }
}

TEST(VLIBCSzHashSetValue, FirstStoreLandsOnTheKeysBucketIndex) {
    // Sum of little-endian 32-bit groups (last one zero-padded), 32-bit wrap, modulo 31.
    struct {
        const char *key;
        int index;
    } cases[] = {
        {"", 0},
        {"abcd", 13},
        {"abcde", 21},
        {"a", 97 % 31},
        {"\xff\xff\xff\xff", int(0xFFFFFFFFu % 31)},
        // Two full groups wrap around 2^32: 0xFFFFFFFF + 0x00000002 = 1.
        {"\xff\xff\xff\xff\x02", 1},
        {"ab", int((97u | 98u << 8) % 31)},
    };
    for (auto c : cases) {
        HashPtr h(VLIBCHashAlloc(0));
        EXPECT_EQ(Set(h, c.key, "v"), c.index) << c.key;
        EXPECT_STREQ(VLIBCSzHashGetValue(h.get(), c.key), "v");
    }
}

TEST(VLIBCSzHashSetValue, ReplacingAValueReusesItsBytesOnlyWhenNotLonger) {
    struct {
        const char *next;
        int freeDrop;
    } cases[] = {{"12345", 0}, {"123", 0}, {"", 0}, {"1234567", 8}};
    for (auto c : cases) {
        HashPtr h(VLIBCHashAlloc(0));
        int slot = Set(h, "key", "12345");
        int freeBefore = h->free;
        EXPECT_EQ(Set(h, "key", c.next), slot);
        EXPECT_EQ(h->count, 1);
        EXPECT_EQ(freeBefore - h->free, c.freeDrop) << c.next;
        EXPECT_STREQ(VLIBCSzHashGetValue(h.get(), "key"), c.next);
    }
}

TEST(VLIBCSzHashSetValue, TableGrowsOnceAQuarterOfTheSlotsIsNoLongerFree) {
    HashPtr h(VLIBCHashAlloc(0));
    for (int i = 0; i < 23; ++i)
        ASSERT_GE(Set(h, ("k" + std::to_string(i)).c_str(), "v"), 0);
    const VLIBSZHASH *before = h.get();
    ASSERT_GE(Set(h, "k23", "v"), 0); // (31 - 23) / 31 is above a quarter
    EXPECT_EQ(h.get(), before);
    EXPECT_EQ(h->buckets, 31);
    EXPECT_EQ(h->count, 24);

    // With 24 entries, a new key and a longer value both rebuild to 4 x 31 - 5 buckets.
    for (bool newKey : {true, false}) {
        HashPtr g(VLIBCHashAlloc(0));
        for (int i = 0; i < 24; ++i)
            ASSERT_GE(Set(g, ("k" + std::to_string(i)).c_str(), "v"), 0);
        const VLIBSZHASH *old = g.get();
        ASSERT_GE(Set(g, newKey ? "fresh" : "k5", "longer value"), 0);
        EXPECT_NE(g.get(), old);
        EXPECT_EQ(g->buckets, 119);
        EXPECT_EQ(g->capacity, 512);
        EXPECT_EQ(g->count, newKey ? 25 : 24);
        for (int i = 0; i < 24; ++i) {
            std::string k = "k" + std::to_string(i);
            EXPECT_STREQ(VLIBCSzHashGetValue(g.get(), k.c_str()),
                         i == 5 && !newKey ? "longer value" : "v");
        }
    }
}

TEST(VLIBCSzHashSetValue, StringAreaGrowsByNeedPlusTheAverageEntryPerFreeSlot) {
    // capacity + need + (capacity / count, or need when empty) x (buckets - count)
    struct {
        int entries;
        size_t valueLen;
        int capacity;
    } cases[] = {
        {0, 600, 512 + 603 + 603 * 31},
        {2, 600, 512 + 603 + (512 / 2) * 29},
    };
    for (auto c : cases) {
        HashPtr h(VLIBCHashAlloc(0));
        for (int i = 0; i < c.entries; ++i)
            ASSERT_GE(Set(h, ("a" + std::to_string(i)).c_str(), "v"), 0);
        std::string big(c.valueLen, 'x');
        ASSERT_GE(Set(h, "k", big.c_str()), 0);
        EXPECT_EQ(h->buckets, 31);
        EXPECT_EQ(h->capacity, c.capacity) << c.entries;
        EXPECT_STREQ(VLIBCSzHashGetValue(h.get(), "k"), big.c_str());
        // Strings are packed upward from the slot table; free runs to the end of the block.
        EXPECT_EQ(StringArea(h.get()) + h->capacity - h->free, h->next);
    }
}

TEST(VLIBCSzHashSetValue, CollisionsProbeOnwardAndTombstonesKeepTheChain) {
    // '#' (35), 'B' (66) and 'a' (97) all have bucket 4 of 31; '=' (61) and '|' (124) bucket 30.
    HashPtr h(VLIBCHashAlloc(0));
    EXPECT_EQ(Set(h, "#", "1"), 4);
    EXPECT_EQ(Set(h, "B", "2"), 5);
    EXPECT_EQ(Set(h, "a", "3"), 6);
    EXPECT_EQ(Set(h, "=", "4"), 30);
    EXPECT_EQ(Set(h, "|", "5"), 0); // wraps from the last slot to slot 0

    EXPECT_STREQ(VLIBCSzHashRemoveKey(h.get(), "B"), "2");
    EXPECT_EQ(h->count, 4);
    EXPECT_EQ(h->slots[5].key, nullptr);
    EXPECT_NE(h->slots[5].value, nullptr);
    EXPECT_STREQ(VLIBCSzHashGetValue(h.get(), "a"), "3"); // found past the tombstone
    EXPECT_EQ(VLIBCSzHashGetValue(h.get(), "B"), nullptr);
    EXPECT_EQ(VLIBCSzHashRemoveKey(h.get(), "B"), nullptr);

    // A tombstone on the probe path is reused...
    EXPECT_EQ(Set(h, "B", "6"), 5);
    // ...but not one in the key's own home slot: "#" goes to the first free slot after it.
    ASSERT_NE(VLIBCSzHashRemoveKey(h.get(), "#"), nullptr);
    EXPECT_EQ(Set(h, "#", "7"), 7);
    EXPECT_EQ(Keys(h.get()), (std::vector<std::string>{"|", "B", "a", "#", "="}));
}

TEST(VLIBCSzHashSetValue, RebuildPlacesKeysBySlotOrderOfTheNewTable) {
    // Keys enumerate in bucket order of the current table, not in insertion order.
    HashPtr h(VLIBCHashAlloc(0));
    const char *keys[] = {"abcde", "abcd", "a", "#"};
    for (const char *k : keys)
        ASSERT_GE(Set(h, k, "v"), 0);
    EXPECT_EQ(Keys(h.get()), (std::vector<std::string>{"a", "#", "abcd", "abcde"}));
    for (int i = 0; i < 24; ++i)
        ASSERT_GE(Set(h, ("x" + std::to_string(i)).c_str(), "v"), 0);
    ASSERT_EQ(h->buckets, 119);
    // In 119 buckets: "a" 97, "#" 35, "abcd" 1684234849 % 119 = 3. "abcde" (104) meets "x4"
    // (120 + 52 x 256 = 13432, also 104), which sat in an earlier slot of the old table and was
    // therefore placed first: "abcde" moves on to 105.
    const std::pair<const char *, int> homes[] = {
        {"a", 97}, {"#", 35}, {"abcd", 3}, {"x4", 104}, {"abcde", 105}};
    for (auto [key, slot] : homes)
        EXPECT_STREQ(h->slots[slot].key, key);
}

TEST(VLIBCSzHashEnumKey, EnumKeyCountsAndOptionallyPushes) {
    HashPtr h(VLIBCHashAlloc(0));
    VLIBSZLIST *raw = VLIBCSzListAlloc(0);
    ASSERT_EQ(VLIBCSzListPush(&raw, "kept"), 0);
    ListPtr list(raw);
    EXPECT_EQ(VLIBCSzHashEnumKey(h.get(), &raw), 0);
    EXPECT_EQ(raw->count, 1);
    EXPECT_EQ(VLIBCSzHashEnumKey(nullptr, &raw), -1);
    Set(h, "x", "1");
    Set(h, "y", "2");
    EXPECT_EQ(VLIBCSzHashEnumKey(h.get(), nullptr), 2);
    (void)list.release(); // the push may move the list: raw follows it
    EXPECT_EQ(VLIBCSzHashEnumKey(h.get(), &raw), 2);
    list.reset(raw);
    EXPECT_EQ(list->count, 3);
    EXPECT_STREQ(VLIBCSzListGet(list.get(), 1), "x");
    EXPECT_STREQ(VLIBCSzListGet(list.get(), 2), "y");
}

TEST(VLIBCSzHashSetValue, NullArgumentsFailWithoutRecordingAnError) {
    HashPtr h(VLIBCHashAlloc(0));
    VLIBSZHASH *raw = h.get();
    VLIBSZHASH *none = nullptr;
    VLIBCErrSet(0x1234, "marker", 1);
    EXPECT_EQ(VLIBCSzHashSetValue(nullptr, "k", "v"), -1);
    EXPECT_EQ(VLIBCSzHashSetValue(&none, "k", "v"), -1);
    EXPECT_EQ(VLIBCSzHashSetValue(&raw, nullptr, "v"), -1);
    EXPECT_EQ(VLIBCSzHashSetValue(&raw, "k", nullptr), -1);
    EXPECT_EQ(VLIBCSzHashGetValue(nullptr, "k"), nullptr);
    EXPECT_EQ(VLIBCSzHashGetValue(raw, nullptr), nullptr);
    EXPECT_EQ(VLIBCSzHashRemoveKey(nullptr, "k"), nullptr);
    EXPECT_EQ(VLIBCSzHashRemoveKey(raw, nullptr), nullptr);
    EXPECT_EQ(VLIBCErrGet(), 0x1234);
    VLIBCSzHashFree(nullptr);
}

// A key or value read from the hash itself and stored back while the store rebuilds the block.
// The block is large enough to be its own mapping, so reading it after the rebuild freed it
// faults at once rather than reading stale bytes.
TEST(VLIBCSzHashSetValue, ArgumentsPointingIntoTheHashSurviveARebuild) {
    constexpr int kBig = 64 << 20;
    for (bool keyFromHash : {false, true}) {
        HashPtr h(VLIBCHashAlloc(kBig));
        ASSERT_NE(h, nullptr);
        for (int i = 0; i < 24; ++i)
            ASSERT_GE(
                Set(h, ("k" + std::to_string(i)).c_str(), ("value" + std::to_string(i)).c_str()),
                0);
        const VLIBSZHASH *old = h.get();
        if (keyFromHash) {
            int at = -1;
            for (int i = 0; i < h->buckets && at < 0; ++i)
                if (h->slots[i].key != nullptr && strcmp(h->slots[i].key, "k7") == 0)
                    at = i;
            ASSERT_GE(at, 0);
            ASSERT_GE(Set(h, h->slots[at].key, "a value longer than before"), 0);
        } else {
            ASSERT_GE(Set(h, "copy", VLIBCSzHashGetValue(h.get(), "k3")), 0);
        }
        ASSERT_NE(h.get(), old);
        EXPECT_EQ(h->buckets, 119);
        if (keyFromHash)
            EXPECT_STREQ(VLIBCSzHashGetValue(h.get(), "k7"), "a value longer than before");
        else
            EXPECT_STREQ(VLIBCSzHashGetValue(h.get(), "copy"), "value3");
        EXPECT_EQ(h->count, keyFromHash ? 24 : 25);
    }
}
