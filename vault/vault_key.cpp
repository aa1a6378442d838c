// The vault's keys and nonce, built from the device's identity on every call and never stored.
// The derivation (and a nonce that is fixed per device) is the one the packages' key library
// shares with this system: a vault written any other way would not open for them.
#include "velsvault_internal.h"
#include "velsvault_log.h"
#include "velsvault_paths.h"

#include <vlibc/device.h>
#include <vlibc/owners.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vault {

namespace {

constexpr size_t kPart = 16;

// The lines of the processor description whose values change at run time.
bool CpuinfoLineIsSteady(const char *line) {
    return strstr(line, "cpu MHz\t\t:") == nullptr && strstr(line, "bogomips\t:") == nullptr;
}

bool CpuinfoDigest(unsigned char *out) {
    vlibc::UniqueFile f(fopen(VAULT_PATH_CPUINFO, "re"));
    if (!f)
        return false;
    crypto_generichash_state state;
    if (crypto_generichash_init(&state, nullptr, 0, kPart) != 0)
        return false;
    vlibc::FreePtr<char> line;
    size_t cap = 0;
    ssize_t n;
    while ((n = getline(vlibc::InOut(line), &cap, f.get())) >= 0)
        if (CpuinfoLineIsSteady(line.get()))
            crypto_generichash_update(&state, reinterpret_cast<unsigned char *>(line.get()),
                                      static_cast<size_t>(n));
    line.reset();
    return crypto_generichash_final(&state, out, kPart) == 0;
}

// The key: a digest of the serial, network-address and third identity digests, in this order.
bool KeyFrom(bool legacy, Key &key) {
    Secret<3 * kPart> parts;
    if (!SerialDigestGet(parts.data(), kPart) || !MacAddressesHash(parts.data() + kPart, kPart))
        return false;
    const bool third = legacy ? CpuinfoDigest(parts.data() + 2 * kPart)
                              : CpuIdentityHash(parts.data() + 2 * kPart, kPart);
    if (!third)
        return false;
    return crypto_generichash(key.data(), key.size(), parts.data(), parts.size(), nullptr, 0) == 0;
}

} // namespace

bool SodiumReady() {
    return sodium_init() >= 0;
}

bool CurrentKeyGet(Key &key) {
    return SodiumReady() && KeyFrom(false, key);
}
bool LegacyKeyGet(Key &key) {
    return SodiumReady() && KeyFrom(true, key);
}
bool NonceGet(Nonce &nonce) {
    return SodiumReady() && SerialDigestGet(nonce.data(), nonce.size());
}

} // namespace vault

extern "C" bool VaultGetKey(unsigned char *key) {
    if (key == nullptr)
        return false;
    vault::Key k;
    if (!vault::CurrentKeyGet(k))
        return false;
    memcpy(key, k.data(), k.size());
    return true;
}
