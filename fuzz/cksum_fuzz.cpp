// The "checksum.vels" line parser on arbitrary bytes: never reads past the line, and whatever
// it accepts is a plain file name with numbers that print back to an accepted line.
#include <vlibc/cksum.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string line(reinterpret_cast<const char *>(data), size);
    VLIBC_CKSUM_ENTRY e;
    if (VLIBCCksumParseLine(line.c_str(), &e) != 1)
        return 0;
    size_t n = strnlen(e.name, sizeof(e.name));
    if (n == 0 || n > VLIBC_CKSUM_NAME_MAX || strchr(e.name, '/') != nullptr || e.size < 0)
        abort();
    char again[512];
    if (e.hasSample)
        snprintf(again, sizeof(again), "%u %lld %s %ld %ld", e.crc, e.size, e.name, e.sampleSum,
                 e.sampleCount);
    else
        snprintf(again, sizeof(again), "%u %lld %s", e.crc, e.size, e.name);
    VLIBC_CKSUM_ENTRY f;
    if (VLIBCCksumParseLine(again, &f) != 1 || f.crc != e.crc || f.size != e.size ||
        strcmp(f.name, e.name) != 0)
        abort();
    // The CRC of the input must not depend on how it is split.
    uint32_t whole = VLIBCCksumCrc32(0, data, size);
    uint32_t split =
        VLIBCCksumCrc32(VLIBCCksumCrc32(0, data, size / 3), data + size / 3, size - size / 3);
    if (whole != split)
        abort();
    return 0;
}
