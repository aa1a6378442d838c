// The vault's key material and sealed-file reader, shared by its operations (and its tests).
#pragma once

#include <velsvault/vault.h>

#include <sodium.h>

namespace vault {

// A secret that is wiped when it goes out of scope.
template <size_t N> struct Secret {
    unsigned char bytes[N] = {};
    Secret() = default;
    Secret(const Secret &) = delete;
    Secret &operator=(const Secret &) = delete;
    ~Secret() { sodium_memzero(bytes, N); }
    unsigned char *data() { return bytes; }
    const unsigned char *data() const { return bytes; }
    static constexpr size_t size() { return N; }
};

using Key = Secret<VAULT_KEY_SIZE>;
using Nonce = Secret<VAULT_NONCE_SIZE>;
using Plain = Secret<VAULT_PLAIN_SIZE>;

// libsodium ready for use in this process.
bool SodiumReady();

bool CurrentKeyGet(Key &key);
bool LegacyKeyGet(Key &key);
bool NonceGet(Nonce &nonce);

enum class ReadResult { Ok, Unreadable, BadFile, NotAuthentic };
// Reads the sealed file at path and opens it into plain. quiet: the open, file-type, size and
// authentication failures are not logged (the current-key test reports them as false only).
ReadResult SealedRead(const char *path, const Key &key, const Nonce &nonce, Plain &plain,
                      bool quiet);

} // namespace vault
