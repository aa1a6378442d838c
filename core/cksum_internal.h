// Shared pieces of the checksum functions.
#pragma once

#include <cstdint>

namespace vlibc::cksum {

// CRC and byte count of everything left to read on fd: 0, or -1 with the error set.
int CrcOfDescriptor(int fd, uint32_t *crc, long long *size);

// The three sampled values of the open regular file fd of the given size.
int SampleDescriptor(int fd, long long size, long *first, long *second, long *third);

} // namespace vlibc::cksum
