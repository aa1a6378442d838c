// VLIBCCksumCrc32, VLIBCCksumFile: the CRC that "cksum -o 3" prints.
//
// The reflected CRC-32 (polynomial 0xEDB88320, initial value all ones, final complement), the
// CRC of zlib and Ethernet. libdeflate computes it with carry-less multiplication where the CPU
// has it, so a payload of hundreds of megabytes costs about what reading it from memory does.
#include <vlibc/cksum.h>
#include <vlibc/error.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cksum_internal.h"
#include <vlibc/owners.hpp>

extern "C" uint32_t VLIBCCksumCrc32(uint32_t crc, const void *data, size_t length) {
    if (data == nullptr)
        return crc;
    // libdeflate takes and gives the CRC with the complements already applied, as we do.
    return libdeflate_crc32(crc, data, length);
}

namespace vlibc::cksum {

int CrcOfDescriptor(int fd, uint32_t *crc, long long *size) {
    // Large reads: fewer system calls, and each call's copy stays in the cache for the CRC.
    constexpr size_t kChunk = size_t{256} * 1024;
    vlibc::FreePtr<unsigned char> buffer(static_cast<unsigned char *>(malloc(kChunk)));
    if (!buffer)
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    uint32_t c = 0;
    long long total = 0;
    for (;;) {
        ssize_t n = read(fd, buffer.get(), kChunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return VLIBC_ERR_FAIL(ERR_READ_FAILED);
        }
        if (n == 0)
            break;
        c = libdeflate_crc32(c, buffer.get(), static_cast<size_t>(n));
        total += n;
    }
    *crc = c;
    *size = total;
    return 0;
}

} // namespace vlibc::cksum

extern "C" int VLIBCCksumFile(const char *path, uint32_t *crc, long long *size) {
    if (path == nullptr || crc == nullptr || size == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    vlibc::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    struct stat st;
    if (fstat(fd.get(), &st) != 0)
        return VLIBC_ERR_FAIL(ERR_STAT_FAILED);
    if (S_ISDIR(st.st_mode))
        return VLIBC_ERR_FAIL(ERR_READ_FAILED);
#ifdef POSIX_FADV_SEQUENTIAL
    posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return vlibc::cksum::CrcOfDescriptor(fd.get(), crc, size);
}
