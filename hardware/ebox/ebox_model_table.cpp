// The expansion-unit models, one record each, and the lookups over them: ModelFind,
// ebox_max_disk_get and ebox_fan_num_get.
#include <velshw/ebox_ops.h>

#include <cstring>
#include <iterator>

#include "ebox/velshw_ebox_internal.h"

namespace velshw::ebox {

namespace {

constexpr unsigned kChainable = kTraitChainable;
constexpr unsigned kFanVote = kTraitFanVote;
constexpr unsigned kButton = kTraitButton3826;
constexpr unsigned kPsu = kTraitRedundantPsu;
constexpr unsigned kPin6 = kTraitPin6;
constexpr unsigned kReversed = kTraitFansReversed;
constexpr unsigned kFanCrossed = kTraitFanLinesCrossed;
constexpr unsigned kRaidCrossed = kTraitRaidLinesCrossed;

// The order is that of the fans-per-unit list, and it matters: a display name that is only a
// leading part of several models' names ("Velstrom-KV3") takes the first of them, and in this
// order the first one also carries the disks-per-chip value the list of disks gives.
const Model kModels[] = {
    {Chip::k3xxx, "KV9", "Velstrom-KV9", 5, 1, 0},
    {Chip::k3xxx, "KV938", "Velstrom-KV938", 5, 1, 0},
    {Chip::k3xxx, "KV735", "Velstrom-KV735", 2, 1, kButton},
    {Chip::k3xxx, "KV935", "Velstrom-KV935", 5, 2, kFanVote | kButton},
    {Chip::k9705, "KV3739", "Velstrom-KV3739", 3, 2, kChainable},
    {Chip::k9705, "KV932", "Velstrom-KV932", 5, 2, 0},
    {Chip::k9705, "KV3773", "Velstrom-KV3773", 3, 2, kChainable},
    {Chip::k9705, "KV3739LZ", "Velstrom-KV3739LZ", 3, 2, kChainable},
    {Chip::k3xxx, "TM6", "Velstrom-TM6", 4, 1, 0},
    {Chip::k3xxx, "TM638", "Velstrom-TM638", 4, 1, 0},
    {Chip::k3xxx, "TM3733", "Velstrom-TM3733", 3, 4, kChainable | kFanVote | kPin6 | kReversed},
    {Chip::k3xxx, "TM3733ps", "Velstrom-TM3733ps", 3, 4,
     kChainable | kFanVote | kPin6 | kReversed | kPsu},
    {Chip::k3xxx, "KV3733", "Velstrom-KV3733", 3, 4, kChainable | kFanVote | kPin6},
    {Chip::k9705, "TM3736", "Velstrom-TM3736", 3, 4, kChainable | kFanCrossed},
    {Chip::k9705, "TM3736ps", "Velstrom-TM3736ps", 3, 4, kChainable | kFanCrossed | kPsu},
    {Chip::k9705, "TM635", "Velstrom-TM635", 4, 3, 0},
    {Chip::k9705, "TM3732", "Velstrom-TM3732", 3, 3, kChainable},
    {Chip::k9705, "TM3732ps", "Velstrom-TM3732ps", 3, 3, kChainable | kPsu},
    {Chip::k3xxx, "TM639", "Velstrom-TM639", 4, 3, kFanVote | kButton},
    {Chip::k9705, "TM634", "Velstrom-TM634", 4, 3, kFanCrossed | kRaidCrossed},
};

bool Matches(const char *text, const Model &m, ModelKey key, ModelMatch match) {
    const char *of = key == ModelKey::Unique ? m.unique : m.name;
    return match == ModelMatch::Whole ? Same(text, of) : LeadingPartOf(text, of);
}

const Model *Find(const char *text, ModelKey key, ModelMatch match, const Chip *chip,
                  unsigned traits) {
    if (text == nullptr)
        return nullptr;
    for (const Model &m : kModels)
        if ((chip == nullptr || m.chip == *chip) && (m.traits & traits) == traits &&
            Matches(text, m, key, match))
            return &m;
    return nullptr;
}

// The model of the handle's display name: null for a null handle, a failed ErrorProcessGet or
// the error-handling state, a missing UniqueGet, or a name that leads no model's.
const Model *ModelOf(EBOX_HANDLE *h) {
    if (h == nullptr)
        return nullptr;
    if (h->ErrorProcessGet != nullptr) {
        int inError = 0;
        if (!h->ErrorProcessGet(h, &inError) || inError)
            return nullptr;
    }
    if (h->UniqueGet == nullptr)
        return nullptr;
    return ModelFindAny(h->UniqueGet(h), ModelKey::Name, ModelMatch::Leading);
}

} // namespace

const Model *ModelFind(const char *text, ModelKey key, ModelMatch match, Chip chip,
                       unsigned traits) {
    return Find(text, key, match, &chip, traits);
}

const Model *ModelFindAny(const char *text, ModelKey key, ModelMatch match) {
    return Find(text, key, match, nullptr, 0);
}

} // namespace velshw::ebox

extern "C" int ebox_max_disk_get(EBOX_HANDLE *h) {
    const velshw::ebox::Model *m = velshw::ebox::ModelOf(h);
    return m != nullptr ? m->disks : -1;
}

extern "C" int ebox_fan_num_get(EBOX_HANDLE *h) {
    const velshw::ebox::Model *m = velshw::ebox::ModelOf(h);
    return m != nullptr ? m->fans : -1;
}
