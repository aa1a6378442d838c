// The processor's identity as a digest: the signature of CPUID leaf 1 and the brand string.
#include <vlibc/device.h>

#include "vlibc_digest_internal.h"

#include <cpuid.h>
#include <cstring>
#include <sodium.h>

namespace vlibc {

bool CpuIdentityDigest(uint32_t signature, const char *brand, unsigned char *buf, size_t len) {
    if (buf == nullptr || len < kDigestMin || len > kDigestMax || brand == nullptr)
        return false;
    if (sodium_init() < 0)
        return false;
    crypto_generichash_state state;
    if (crypto_generichash_init(&state, nullptr, 0, len) != 0)
        return false;
    unsigned char sig[sizeof signature];
    memcpy(sig, &signature, sizeof sig);
    crypto_generichash_update(&state, sig, sizeof sig);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(brand),
                              strnlen(brand, 48));
    return crypto_generichash_final(&state, buf, len) == 0;
}

} // namespace vlibc

extern "C" bool CpuIdentityHash(unsigned char *buf, size_t len) {
    if (len < vlibc::kDigestMin || len > vlibc::kDigestMax)
        return false;
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(1, eax, ebx, ecx, edx);
    uint32_t signature = eax;
    // Leaves 0x80000002..4 give the brand string, 16 bytes each.
    char brand[49] = {};
    for (unsigned leaf = 0; leaf < 3; leaf++) {
        unsigned int r[4] = {};
        __cpuid(0x80000002u + leaf, r[0], r[1], r[2], r[3]);
        memcpy(brand + leaf * sizeof r, r, sizeof r);
    }
    return vlibc::CpuIdentityDigest(signature, brand, buf, len);
}
