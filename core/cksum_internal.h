// Shared pieces of the checksum functions.
#pragma once

#include <cstdint>
#include <unistd.h>

namespace vlibc::cksum {

// Owns one descriptor.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() {
        if (fd_ >= 0)
            close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

// CRC and byte count of everything left to read on fd: 0, or -1 with the error set.
int CrcOfDescriptor(int fd, uint32_t *crc, long long *size);

// The three sampled values of the open regular file fd of the given size.
int SampleDescriptor(int fd, long long size, long *first, long *second, long *third);

} // namespace vlibc::cksum
