// The pieces of the device identity digests that tests drive with their own inputs.
#pragma once

#include <memory>
#include <sodium.h>
#include <stddef.h>
#include <stdint.h>

namespace vlibc {

// Memory from sodium_malloc (guarded, wiped when freed).
struct SodiumFree {
    void operator()(void *p) const { sodium_free(p); }
};
template <typename T> using SodiumPtr = std::unique_ptr<T, SodiumFree>;

inline constexpr size_t kDigestMin = 16;
inline constexpr size_t kDigestMax = 64;

// The processor digest over a given signature and brand string (at most 48 bytes, up to its
// terminating zero).
bool CpuIdentityDigest(uint32_t signature, const char *brand, unsigned char *buf, size_t len);

} // namespace vlibc
