// Pieces of the device functions tested on their own.
#pragma once

namespace vlibc::device {

// The partition tool's line for one partition ("sda1 2048 83 204800 ..." after the name: start
// sector, type in hexadecimal, size in sectors): the size, with the start and type stored, or -1
// when the line does not hold the three numbers.
long long ParsePartitionLine(const char *line, unsigned long *pFirst, unsigned long *pSecond);

} // namespace vlibc::device
