// Inside the expansion-unit library: the model records and their lookup, the chip-family
// chooser, the information-file reader behind the per-key readers, and the pauses of the chip
// protocols.
#pragma once

#include <velshw/ebox.h>

#include <cstddef>

namespace velshw::ebox {

// The error code of a chip operation that needs an operation its handle lacks.
constexpr int kErrNoOperation = 0x2D00;

// The two chip families.
enum class Chip { k3xxx, k9705 };

// What sets one model apart from the others of its family.
enum ModelTrait : unsigned {
    kTraitChainable = 1U << 0,        // keeps its operations when chained behind another unit
    kTraitFanVote = 1U << 1,          // 3xxx: several fans, failures voted over three samples
    kTraitButton3826 = 1U << 2,       // 3xxx: the 3826's power button and switch mode
    kTraitRedundantPsu = 1U << 3,     // two supplies: their state and the buzzer mute
    kTraitPin6 = 1U << 4,             // 3xxx: a chained unit's inputs and the fan faults on pin 6
    kTraitFansReversed = 1U << 5,     // 3xxx: fans 0 and 2 numbered the other way round
    kTraitFanLinesCrossed = 1U << 6,  // 9705: the fan-speed bits 0 and 1 of pin 20 read crossed
    kTraitRaidLinesCrossed = 1U << 7, // 9705: the RAID-ready bits 2 and 3 written crossed
};

// One expansion-unit model: everything the library knows of it.
struct Model {
    Chip chip;
    const char *unique; // "Unique" of the information file
    const char *name;   // display name (UniqueGet)
    int disks;          // disks per chip (MaxDiskGet)
    int fans;           // fans of the unit (FanNumGet)
    unsigned traits;    // ModelTrait bits
};

// Which text of a model a lookup compares, and how: the whole text, or text as a leading part
// of it (over the length of text).
enum class ModelKey { Unique, Name };
enum class ModelMatch { Whole, Leading };

// The first model, in the table's order, of chip with every trait of traits whose key matches
// text; null when none does or text is null.
const Model *ModelFind(const char *text, ModelKey key, ModelMatch match, Chip chip,
                       unsigned traits = 0);
// The same over both families.
const Model *ModelFindAny(const char *text, ModelKey key, ModelMatch match);

// One chip family: the "deviceid" substrings that select it and how it fills a chip handle's
// operation table for a unit attached directly (EMID "0") or chained behind one.
struct Family {
    const char *name;
    const char *const *deviceIds; // null-terminated
    void (*fill)(EBOX_HANDLE *h, bool direct, const char *unique);
};

extern const Family kFamily3xxx;
extern const Family kFamily9705;

// The family whose id occurs first in deviceId, trying the families in their fixed order
// (3xxx before 9705); null when none does.
const Family *FamilyChoose(const char *deviceId);

// ebox_handle_get without the presence test and the semaphore: the paths, the host number
// and the operation table from the information file of dir. 1 or 0.
int HandleFill(const char *dir, EBOX_HANDLE *out, unsigned hostNo);

// The five operations every chip handle with a table has.
void FillCommonOps(EBOX_HANDLE *h);

// Reads key of the handle's information file into buf: 1 or 0; refuses a buffer below
// minSize (a minSize of 1 takes any positive size).
int InfoRead(EBOX_HANDLE *h, const char *key, char *buf, int size, int minSize);

// Formats "%s%s" of dir and name into out (4096 bytes): false when it does not fit.
bool JoinPath(char *out, size_t size, const char *dir, const char *name);

// Copies src into dst (size bytes), cut to fit.
void CopyText(char *dst, size_t size, const char *src);

// 1 when a and b are equal strings.
bool Same(const char *a, const char *b);
// 1 when name is equal to or a leading part of entry (over name's length).
bool LeadingPartOf(const char *name, const char *entry);

// Where a chip operation stands before it touches the hardware: ErrorProcessGet failed, the
// unit is in its error-handling state, or it may go on (also when the handle has no
// ErrorProcessGet).
enum class UnitState { Failed, InError, Ready };
UnitState StateOf(EBOX_HANDLE *h);

// Reads the chip's answer (key "gpio" of the command file, hexadecimal): false when it is
// missing or not a number.
bool GpioValueRead(EBOX_HANDLE *h, unsigned *value);

// The pauses of the chip protocols (power-button hold, strobe gaps, fan sampling), in
// microseconds. Tests replace the sleep with a recorder; null restores the real sleep.
using PauseFn = void (*)(unsigned long microseconds);
void SetPause(PauseFn fn);
void Pause(unsigned long microseconds);

} // namespace velshw::ebox
