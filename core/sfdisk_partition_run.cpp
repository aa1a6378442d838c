// Geometry of one partition as the partition tool lists it.
#include "vlibc_device_internal.h"
#include "vlibc_log.h"
#include "vlibc_paths.h"

#include <vlibc/device.h>
#include <vlibc/proc.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

// Reads the next blank-separated field of s as a number in base; false when there is none.
bool TakeField(std::string_view &s, int base, unsigned long long &value) {
    size_t start = s.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return false;
    size_t end = s.find_first_of(" \t\r\n", start);
    std::string_view field = s.substr(start, end == std::string_view::npos ? s.npos : end - start);
    s.remove_prefix(end == std::string_view::npos ? s.size() : end);
    if (field.empty() || field.size() > 24 || field.front() == '-' || field.front() == '+')
        return false;
    std::array<char, 32> text{};
    memcpy(text.data(), field.data(), field.size());
    errno = 0;
    char *stop = nullptr;
    value = strtoull(text.data(), &stop, base);
    return errno == 0 && stop != text.data() && *stop == '\0';
}

} // namespace

long long vlibc::device::ParsePartitionLine(const char *line, unsigned long *pFirst,
                                            unsigned long *pSecond) {
    std::string_view s(line);
    // The device name comes first; the numbers follow it.
    size_t start = s.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return -1;
    size_t end = s.find_first_of(" \t\r\n", start);
    if (end == std::string_view::npos)
        return -1;
    s.remove_prefix(end);

    unsigned long long first = 0, second = 0, size = 0;
    if (!TakeField(s, 10, first) || !TakeField(s, 16, second) || !TakeField(s, 10, size))
        return -1;
    if (size > static_cast<unsigned long long>(__LONG_LONG_MAX__))
        return -1;
    *pFirst = static_cast<unsigned long>(first);
    *pSecond = static_cast<unsigned long>(second);
    return static_cast<long long>(size);
}

extern "C" long long SfdiskPartitionRun(int n, const char *szDevice, unsigned long *pFirst,
                                        unsigned long *pSecond) {
    if (n <= 0 || szDevice == nullptr || pFirst == nullptr || pSecond == nullptr)
        return -1;
    std::string_view name(szDevice);
    if (name.starts_with("/dev/"))
        name.remove_prefix(5);

    char partArg[64];
    char devArg[64];
    snprintf(partArg, sizeof(partArg), "-N%d", n);
    int len =
        snprintf(devArg, sizeof(devArg), "/dev/%.*s", static_cast<int>(name.size()), name.data());
    if (len < 0 || static_cast<size_t>(len) >= sizeof(devArg))
        return -1; // a cut name would query another device

    char *const argv[] = {const_cast<char *>(VLIBC_TOOL_SFDISK),
                          const_cast<char *>("-l"),
                          const_cast<char *>("-uS"),
                          partArg,
                          devArg,
                          nullptr};
    vlibc::UniquePipe fp(VLIBCProcPopen(VLIBC_TOOL_SFDISK, "re", argv));
    if (!fp)
        return -1;
    std::array<char, 256> line{};
    if (VLIBCProcFgets(line.data(), static_cast<int>(line.size()), fp.get()) == nullptr)
        return -1;
    return vlibc::device::ParsePartitionLine(line.data(), pFirst, pSecond);
}
