// The unit's internal network addresses, as the kernel publishes them, as one digest.
#include <vlibc/device.h>

#include "vlibc_digest_internal.h"
#include "vlibc_paths.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sodium.h>
#include <vlibc/owners.hpp>

namespace {

// One line of the address file: exactly twelve hexadecimal digits and the line end.
bool ParseAddressLine(const char *line, size_t n, unsigned char out[6]) {
    if (n != 13 || line[12] != '\n')
        return false;
    for (int i = 0; i < 12; i++)
        if (!isxdigit(static_cast<unsigned char>(line[i])))
            return false;
    unsigned v[6];
    if (sscanf(line, "%02x%02x%02x%02x%02x%02x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
        return false;
    for (int i = 0; i < 6; i++)
        out[i] = static_cast<unsigned char>(v[i]);
    return true;
}

} // namespace

extern "C" bool MacAddressesHash(unsigned char *buf, size_t len) {
    if (buf == nullptr || len < vlibc::kDigestMin || len > vlibc::kDigestMax)
        return false;
    if (sodium_init() < 0)
        return false;
    unsigned count = 0;
    {
        vlibc::UniqueFile f(fopen(VLIBC_PATH_INTERNAL_NETIF_NUM, "re"));
        if (!f || fscanf(f.get(), "%u", &count) != 1)
            return false;
    }
    if (count < 1 || count > 65535)
        return false;
    const size_t total = size_t{6} * count;
    vlibc::SodiumPtr<unsigned char> bytes(static_cast<unsigned char *>(sodium_malloc(total)));
    if (!bytes)
        return false;
    vlibc::UniqueFile f(fopen(VLIBC_PATH_MAC_ADDRESSES, "re"));
    if (!f)
        return false;
    size_t have = 0;
    vlibc::FreePtr<char> line;
    size_t cap = 0;
    ssize_t n;
    bool ok = true;
    while (have < total && (n = getline(vlibc::InOut(line), &cap, f.get())) >= 0) {
        if (!ParseAddressLine(line.get(), static_cast<size_t>(n), bytes.get() + have)) {
            ok = false;
            break;
        }
        have += 6;
    }
    line.reset();
    if (!ok || have < total)
        return false;
    return crypto_generichash(buf, len, bytes.get(), total, nullptr, 0) == 0;
}
