// The partition tool's line for one partition, as the reader gets it (at most 255 bytes up to
// the first newline): a line it accepts prints back to the same three numbers.
#include "vlibc_device_internal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // What a 256-byte line buffer holds: up to the first newline (kept), 255 bytes at most.
    std::string line(reinterpret_cast<const char *>(data), size < 255 ? size : 255);
    line = line.substr(0, line.find('\n') == std::string::npos ? line.size() : line.find('\n') + 1);
    line = line.c_str();
    unsigned long first = 0, type = 0;
    const long long sectors = vlibc::device::ParsePartitionLine(line.c_str(), &first, &type);
    if (sectors < -1)
        abort();
    if (sectors == -1)
        return 0;
    char again[128];
    snprintf(again, sizeof again, "sdx1 %lu %lx %lld\n", first, type, sectors);
    unsigned long first2 = 0, type2 = 0;
    if (vlibc::device::ParsePartitionLine(again, &first2, &type2) != sectors || first2 != first ||
        type2 != type)
        abort();
    return 0;
}
