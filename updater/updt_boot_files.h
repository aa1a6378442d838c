// Readers of what the boot side's files and tools say, apart from the files and tools, so that
// they can be driven with any text.
#pragma once

#include <cstddef>
#include <cstdio>

namespace updt {

// The GRUB_VERSION of a settings file when it lies in 1..99, else fallback; *readFailed when the
// key cannot be read.
int GrubVersion(const char *path, int fallback, bool *readFailed);

// The BIOS version in the first n bytes of the kernel's version text (the number begins at the
// fourth character): 0..100, or -1 (logged).
int BiosVersionParse(const char *text, size_t n);

// The checksum tool's answer: its first two words into checksum and size (32 bytes each),
// empty (logged) when missing.
void CksumWordsRead(FILE *out, char *checksum, char *size);

} // namespace updt
