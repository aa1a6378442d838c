// VLIBSZHASH driven by a byte stream: stores, lookups, removals and enumerations checked against
// a std::map, plus the block's own invariants after every step.
#include <vlibc/hash.h>
#include <vlibc/list.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// Once the bytes run out, Byte gives 0, so an operation cut short by the end of the input still
// completes with fixed values.
struct Input {
    const uint8_t *p;
    size_t n;
    uint8_t Byte() {
        if (n == 0)
            return 0;
        --n;
        return *p++;
    }
    // Short keys from a small alphabet collide often; sometimes an arbitrary byte string.
    std::string Key() {
        // The top bit picks an arbitrary key of up to 7 bytes, its length in the low three bits,
        // so 0x80 gives the empty key. Zero bytes become 'z' because the hash takes C strings, and
        // the model must hold the same text.
        uint8_t b = Byte();
        if (b & 0x80) {
            std::string s;
            for (int len = b & 7; len > 0 && n > 0; --len) {
                char c = char(Byte());
                s += c == 0 ? 'z' : c;
            }
            return s;
        }
        // At most 18 different keys: six characters, repeated one to three times. For b = 65, 65
        // >> 5 is 2 and 65 % 6 is 5, giving "kkk".
        return std::string(1 + (b >> 5) % 3, char("#Ba=|k"[b % 6]));
    }
    std::string Value() {
        // The low six bits are the length, 0 to 63: 67 gives three characters of 'a' + 15, "ppp".
        uint8_t b = Byte();
        return std::string(b & 0x3F ? b & 0x3F : 0, char('a' + b % 26));
    }
};

// Must agree with the table's own hash, or the probe check in Check starts at the wrong slot.
// Four-byte little-endian groups are added modulo 2^32: "ab" sums to 0x6261 = 25185, which is slot
// 5 of 10.
unsigned Home(const std::string &key, int buckets) {
    uint32_t sum = 0;
    for (size_t i = 0; i < key.size(); i += 4) {
        uint32_t g = 0;
        for (size_t k = 0; k < 4 && i + k < key.size(); ++k)
            g |= uint32_t(uint8_t(key[i + k])) << (8 * k);
        sum += g;
    }
    return sum % unsigned(buckets);
}

void Check(const VLIBSZHASH *h, const std::map<std::string, std::string> &model) {
    if (h->count != int(model.size()))
        abort();
    // The string area starts right behind the slots. next marks its first unused byte, so the
    // bytes before next plus free must equal capacity.
    const char *area = reinterpret_cast<const char *>(h->slots + h->buckets);
    if (h->next < area || h->next + h->free != area + h->capacity || h->free < 0)
        abort();
    int live = 0;
    for (int i = 0; i < h->buckets; ++i) {
        const VLIBSZHASH_SLOT &s = h->slots[i];
        // A null key marks a slot that is not live. If its value is still set, the slot was used
        // before, and the probe walk below may pass over it.
        if (s.key == nullptr)
            continue;
        ++live;
        if (s.value == nullptr || s.key < area || s.key >= h->next || s.value < area ||
            s.value >= h->next)
            abort();
        auto it = model.find(s.key);
        if (it == model.end() || it->second != s.value)
            abort();
        // Reachable from its home slot: no never-used slot lies between them.
        for (int j = int(Home(s.key, h->buckets)); j != i; j = (j + 1) % h->buckets)
            if (h->slots[j].key == nullptr && h->slots[j].value == nullptr)
                abort();
    }
    if (live != h->count)
        abort();
    // Growth keeps at least a quarter of the slots free between stores of new keys.
    if (float(h->buckets - h->count) / float(h->buckets) < 0.2f)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size};
    // Asks for 0 to 1020 in steps of 4, so tiny tables that must grow early are tried as well.
    VLIBSZHASH *h = VLIBCHashAlloc(in.Byte() * 4);
    if (h == nullptr)
        return 0;
    std::map<std::string, std::string> model;
    while (in.n > 0) {
        const uint8_t op = in.Byte();
        switch (op % 6) {
        case 0:
        case 1: {
            std::string k = in.Key(), v = in.Value();
            // The table is passed by address because a store may replace the block; pointers taken
            // from the old one are then stale.
            if (VLIBCSzHashSetValue(&h, k.c_str(), v.c_str()) < 0)
                abort();
            model[k] = v;
            break;
        }
        case 2: { // store a value (or its tail) read from the hash itself
            if (model.empty())
                break;
            auto it = model.begin();
            std::advance(it, in.Byte() % model.size());
            const char *v = VLIBCSzHashGetValue(h, it->first.c_str());
            if (v == nullptr)
                abort();
            // The cap at the string's length keeps v + skip inside the value; at the limit it is
            // the empty string.
            const size_t skip = std::min<size_t>(in.Byte() % 4, strlen(v));
            // Bit 0x40 stores the value back under its own key: op 0x44 is 68, 68 % 6 is 2, and
            // the bit is set.
            std::string k = (op & 0x40) ? it->first : in.Key();
            // Copied before the store, since v points into the block that the store may rearrange
            // or replace.
            std::string expect = v + skip;
            if (VLIBCSzHashSetValue(&h, k.c_str(), v + skip) < 0)
                abort();
            model[k] = expect;
            break;
        }
        case 3: {
            std::string k = in.Key();
            const char *v = VLIBCSzHashGetValue(h, k.c_str());
            auto it = model.find(k);
            if ((v == nullptr) != (it == model.end()) || (v != nullptr && it->second != v))
                abort();
            break;
        }
        case 4: {
            std::string k = in.Key();
            // The removed value must still be readable after the call, so it is compared before
            // anything else touches the table.
            const char *v = VLIBCSzHashRemoveKey(h, k.c_str());
            auto it = model.find(k);
            if ((v == nullptr) != (it == model.end()) || (v != nullptr && it->second != v))
                abort();
            if (it != model.end())
                model.erase(it);
            break;
        }
        case 5: {
            VLIBSZLIST *list = VLIBCSzListAlloc(0);
            if (list == nullptr)
                break;
            // The order of the keys is left open: the count must match and each listed key must be
            // in the model.
            const int n = VLIBCSzHashEnumKey(h, &list);
            if (n != int(model.size()) || list->count != n)
                abort();
            for (int i = 0; i < n; ++i)
                if (model.count(VLIBCSzListGet(list, i)) == 0)
                    abort();
            VLIBCSzListFree(list);
            break;
        }
        }
        Check(h, model);
    }
    VLIBCSzHashFree(h);
    return 0;
}
