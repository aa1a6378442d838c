// Reading the answer of the SCT status request from the hex dump the raw-command tool prints.
#pragma once

#include <cstdio>

namespace velshw {

// Byte 200 of the SCT status log (the current temperature) from the dump: the first line whose
// leading offset is above 0xB8 holds the bytes from 0xC0 on, and its tenth number is byte 200.
// -1 when no such line comes.
int SctTemperatureParse(FILE *dump);

} // namespace velshw
