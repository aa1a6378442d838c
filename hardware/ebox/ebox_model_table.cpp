// ebox_max_disk_get, ebox_fan_num_get: disks per chip and fans per unit of each model, shared
// by both chip families.
#include <velshw/ebox_ops.h>

#include <cstring>

namespace {

struct ModelValue {
    const char *name;
    int value;
};

const ModelValue kMaxDisk[] = {
    {"Velstrom-KV9", 5},      {"Velstrom-KV938", 5},  {"Velstrom-KV935", 5},
    {"Velstrom-KV932", 5},    {"Velstrom-TM6", 4},    {"Velstrom-TM638", 4},
    {"Velstrom-TM635", 4},    {"Velstrom-TM639", 4},  {"Velstrom-TM634", 4},
    {"Velstrom-TM3733", 3},   {"Velstrom-KV3733", 3}, {"Velstrom-TM3733ps", 3},
    {"Velstrom-TM3736", 3},   {"Velstrom-TM3732", 3}, {"Velstrom-TM3736ps", 3},
    {"Velstrom-TM3732ps", 3}, {"Velstrom-KV3739", 3}, {"Velstrom-KV3773", 3},
    {"Velstrom-KV3739LZ", 3}, {"Velstrom-KV735", 2},
};

const ModelValue kFanNum[] = {
    {"Velstrom-KV9", 1},    {"Velstrom-KV938", 1},    {"Velstrom-KV735", 1},
    {"Velstrom-KV935", 2},  {"Velstrom-KV3739", 2},   {"Velstrom-KV932", 2},
    {"Velstrom-KV3773", 2}, {"Velstrom-KV3739LZ", 2}, {"Velstrom-TM6", 1},
    {"Velstrom-TM638", 1},  {"Velstrom-TM3733", 4},   {"Velstrom-TM3733ps", 4},
    {"Velstrom-KV3733", 4}, {"Velstrom-TM3736", 4},   {"Velstrom-TM3736ps", 4},
    {"Velstrom-TM635", 3},  {"Velstrom-TM3732", 3},   {"Velstrom-TM3732ps", 3},
    {"Velstrom-TM639", 3},  {"Velstrom-TM634", 3},
};

// The first entry that the display name equals or begins (over the name's length).
template <size_t N> int Lookup(EBOX_HANDLE *h, const ModelValue (&table)[N]) {
    if (h == nullptr)
        return -1;
    if (h->ErrorProcessGet != nullptr) {
        int inError = 0;
        if (!h->ErrorProcessGet(h, &inError) || inError)
            return -1;
    }
    if (h->UniqueGet == nullptr)
        return -1;
    const char *name = h->UniqueGet(h);
    if (name == nullptr)
        return -1;
    const size_t len = strlen(name);
    for (const ModelValue &entry : table)
        if (strncmp(name, entry.name, len) == 0)
            return entry.value;
    return -1;
}

} // namespace

extern "C" int ebox_max_disk_get(EBOX_HANDLE *h) {
    return Lookup(h, kMaxDisk);
}

extern "C" int ebox_fan_num_get(EBOX_HANDLE *h) {
    return Lookup(h, kFanNum);
}
