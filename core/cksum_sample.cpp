// VLIBCCksumSample: the sampled checksum of a large payload.
//
// Reading a whole root-file-system archive again to check it costs as much as writing it, so
// the payload's "checksum.vels" line also carries a cheap fingerprint: at most
// VLIBC_CKSUM_SAMPLE_MAX blocks of VLIBC_CKSUM_SAMPLE_BLOCK bytes, evenly spread over the file
// and always including its first and last block, each with its own CRC. The values:
//   first  = CRC of block 0 (the archive's header, where a different archive shows first),
//   second = the count of sampled blocks,
//   third  = the sum of the CRCs of the other sampled blocks.
// The sum first + third and the count are what the line holds; a file of at most
// VLIBC_CKSUM_SAMPLE_MAX blocks is sampled completely.
#include <vlibc/cksum.h>
#include <vlibc/error.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cksum_internal.h"
#include <vlibc/owners.hpp>

namespace vlibc::cksum {

int SampleDescriptor(int fd, long long size, long *first, long *second, long *third) {
    const long long blocks = (size + VLIBC_CKSUM_SAMPLE_BLOCK - 1) / VLIBC_CKSUM_SAMPLE_BLOCK;
    const long long count = blocks < VLIBC_CKSUM_SAMPLE_MAX ? blocks : VLIBC_CKSUM_SAMPLE_MAX;
    long head = 0;
    long rest = 0;
    unsigned char block[VLIBC_CKSUM_SAMPLE_BLOCK];
    for (long long i = 0; i < count; ++i) {
        // Evenly spaced indices from 0 to blocks - 1; with blocks > count they never repeat.
        long long index = count == blocks ? i : i * (blocks - 1) / (count - 1);
        off_t offset = static_cast<off_t>(index) * VLIBC_CKSUM_SAMPLE_BLOCK;
        size_t want = static_cast<size_t>(
            size - offset < VLIBC_CKSUM_SAMPLE_BLOCK ? size - offset : VLIBC_CKSUM_SAMPLE_BLOCK);
        size_t got = 0;
        while (got < want) {
            ssize_t n = pread(fd, block + got, want - got, offset + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) { // an error, or the file shrank under us
                return VLIBC_ERR_FAIL(ERR_READ_FAILED);
            }
            got += static_cast<size_t>(n);
        }
        long crc = static_cast<long>(VLIBCCksumCrc32(0, block, want));
        if (i == 0)
            head = crc;
        else
            rest += crc;
    }
    *first = head;
    *second = static_cast<long>(count);
    *third = rest;
    return 0;
}

} // namespace vlibc::cksum

extern "C" int VLIBCCksumSample(const char *path, long *first, long *second, long *third) {
    if (path == nullptr || first == nullptr || second == nullptr || third == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    vlibc::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    struct stat st;
    if (fstat(fd.get(), &st) != 0)
        return VLIBC_ERR_FAIL(ERR_STAT_FAILED);
    if (!S_ISREG(st.st_mode))
        return VLIBC_ERR_FAIL(ERR_STAT_FAILED);
    return vlibc::cksum::SampleDescriptor(fd.get(), st.st_size, first, second, third);
}
