// VLIBCCksumCrc32, VLIBCCksumFile: the CRC that "cksum -o 3" prints.
//
// The reflected CRC-32 (polynomial 0xEDB88320, initial value all ones, final complement),
// computed eight bytes at a time with eight derived tables ("slicing by eight") so that a
// payload of hundreds of megabytes costs little beside reading it.
#include <vlibc/cksum.h>
#include <vlibc/error.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cksum_internal.h"
#include <vlibc/unique_fd.hpp>

namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t s = 1; s < 8; ++s)
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFFu];
    return t;
}

constexpr Tables kTables = MakeTables();

} // namespace

extern "C" uint32_t VLIBCCksumCrc32(uint32_t crc, const void *data, size_t length) {
    if (data == nullptr)
        return crc;
    const auto *p = static_cast<const unsigned char *>(data);
    uint32_t c = ~crc;
    while (length >= 8) {
        uint32_t lo;
        uint32_t hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        lo = __builtin_bswap32(lo);
        hi = __builtin_bswap32(hi);
#endif
        lo ^= c;
        c = kTables[7][lo & 0xFFu] ^ kTables[6][(lo >> 8) & 0xFFu] ^
            kTables[5][(lo >> 16) & 0xFFu] ^ kTables[4][lo >> 24] ^ kTables[3][hi & 0xFFu] ^
            kTables[2][(hi >> 8) & 0xFFu] ^ kTables[1][(hi >> 16) & 0xFFu] ^ kTables[0][hi >> 24];
        p += 8;
        length -= 8;
    }
    while (length-- > 0)
        c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFFu];
    return ~c;
}

namespace vlibc::cksum {

int CrcOfDescriptor(int fd, uint32_t *crc, long long *size) {
    constexpr size_t kChunk = 64 * 1024;
    unsigned char buffer[kChunk];
    uint32_t c = 0;
    long long total = 0;
    for (;;) {
        ssize_t n = read(fd, buffer, kChunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            VLIBC_ERR_SET(ERR_READ_FAILED);
            return -1;
        }
        if (n == 0)
            break;
        c = VLIBCCksumCrc32(c, buffer, static_cast<size_t>(n));
        total += n;
    }
    *crc = c;
    *size = total;
    return 0;
}

} // namespace vlibc::cksum

extern "C" int VLIBCCksumFile(const char *path, uint32_t *crc, long long *size) {
    if (path == nullptr || crc == nullptr || size == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return -1;
    }
    vlibc::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        VLIBC_ERR_SET(ERR_OPEN_FAILED);
        return -1;
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0) {
        VLIBC_ERR_SET(ERR_STAT_FAILED);
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        VLIBC_ERR_SET(ERR_READ_FAILED);
        return -1;
    }
    return vlibc::cksum::CrcOfDescriptor(fd.get(), crc, size);
}
