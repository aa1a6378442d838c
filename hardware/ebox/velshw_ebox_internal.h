// Inside the expansion-unit library: the chip-family chooser, the information-file reader
// behind the per-key readers, and the pauses of the chip protocols.
#pragma once

#include <velshw/ebox.h>

#include <cstddef>

namespace velshw::ebox {

// The error code of a chip operation that needs an operation its handle lacks.
constexpr int kErrNoOperation = 0x2D00;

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
