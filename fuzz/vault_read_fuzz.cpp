// The sealed-vault reader on any file content: it must refuse what is not a vault of this
// device without reading past its buffers, and give back the plaintext of one that is.
#include "velsvault_internal.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static char path[] = "/tmp/vault_read_fuzz.XXXXXX";
    static int fd = mkstemp(path);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    if (!vault::SodiumReady())
        return 0;
    vault::Key key;
    vault::Nonce nonce;
    memset(key.data(), 0x5a, key.size());
    memset(nonce.data(), 0xa5, nonce.size());
    vault::Plain plain;
    // The first byte chooses between the input as it is and the input sealed for this key, so
    // the opening path is reached too.
    if (size == VAULT_PLAIN_SIZE + 1 && data[0] == 0) {
        unsigned char sealed[VAULT_FILE_SIZE];
        crypto_secretbox_easy(sealed, data + 1, VAULT_PLAIN_SIZE, nonce.data(), key.data());
        if (pwrite(fd, sealed, sizeof sealed, 0) != static_cast<ssize_t>(sizeof sealed) ||
            ftruncate(fd, sizeof sealed) != 0)
            return 0;
        if (vault::SealedRead(path, key, nonce, plain, true) != vault::ReadResult::Ok ||
            memcmp(plain.data(), data + 1, VAULT_PLAIN_SIZE) != 0)
            __builtin_trap();
        return 0;
    }
    vault::ReadResult r = vault::SealedRead(path, key, nonce, plain, true);
    if (size != VAULT_FILE_SIZE && r == vault::ReadResult::Ok)
        __builtin_trap();
    return 0;
}
