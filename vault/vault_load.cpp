// Opening the sealed vault: with the current key, with the legacy key, or only to test it.
#include "velsvault_internal.h"
#include "velsvault_log.h"
#include "velsvault_paths.h"

#include <vlibc/owners.hpp>
#include <vlibc/proc_query.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vault {

ReadResult SealedRead(const char *path, const Key &key, const Nonce &nonce, Plain &plain,
                      bool quiet) {
    vlibc::UniqueFd owner(open(path, O_RDONLY | O_CLOEXEC));
    const int fd = owner.get();
    if (!owner) {
        if (!quiet)
            VAULT_LOG(LOG_CRIT, "unable to load the Vault (open), %s", strerror(errno));
        return ReadResult::Unreadable;
    }
    ReadResult result = ReadResult::Ok;
    struct stat st;
    unsigned char sealed[VAULT_FILE_SIZE];
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (!quiet)
            VAULT_LOG(LOG_CRIT, "invalid Vault: !S_ISREG");
        result = ReadResult::BadFile;
    } else if (st.st_size != VAULT_FILE_SIZE) {
        if (!quiet)
            VAULT_LOG(LOG_CRIT, "invalid Vault: st_size");
        result = ReadResult::BadFile;
    } else if (VLIBCProcRead(fd, sealed, sizeof sealed) != static_cast<ssize_t>(sizeof sealed)) {
        VAULT_LOG_ERR("unable to read the Vault");
        result = ReadResult::Unreadable;
    } else if (crypto_secretbox_open_easy(plain.data(), sealed, sizeof sealed, nonce.data(),
                                          key.data()) != 0) {
        if (!quiet)
            VAULT_LOG_ERR("fail to decrypt vault");
        result = ReadResult::NotAuthentic;
    }
    if (owner.Close() != 0) {
        VAULT_LOG(LOG_CRIT, "unable to load the Vault (close), %s", strerror(errno));
        if (result == ReadResult::Ok)
            result = ReadResult::Unreadable;
    }
    if (result != ReadResult::Ok)
        sodium_memzero(plain.data(), plain.size());
    return result;
}

} // namespace vault

namespace {

bool Load(bool legacy, unsigned char *buf, size_t size) {
    if (buf == nullptr || size != VAULT_PLAIN_SIZE)
        return false;
    vault::Key key;
    if (legacy && !vault::LegacyKeyGet(key)) {
        VAULT_LOG_ERR("fail to get legacy key");
        return false;
    }
    if (!legacy && !vault::CurrentKeyGet(key)) {
        VAULT_LOG_ERR("fail to get key");
        return false;
    }
    vault::Nonce nonce;
    if (!vault::NonceGet(nonce)) {
        VAULT_LOG_ERR("fail to get nonce");
        return false;
    }
    vault::Plain plain;
    if (vault::SealedRead(VAULT_PATH, key, nonce, plain, false) != vault::ReadResult::Ok)
        return false;
    memcpy(buf, plain.data(), plain.size());
    return true;
}

} // namespace

extern "C" bool VaultLoad(unsigned char *buf, size_t size) {
    return Load(false, buf, size);
}

extern "C" bool VaultLoadLegacy(unsigned char *buf, size_t size) {
    return Load(true, buf, size);
}

extern "C" bool VaultIsCurrent(void) {
    vault::Key key;
    vault::Nonce nonce;
    if (!vault::CurrentKeyGet(key) || !vault::NonceGet(nonce))
        return false;
    vault::Plain plain;
    return vault::SealedRead(VAULT_PATH, key, nonce, plain, true) == vault::ReadResult::Ok;
}

extern "C" bool VaultPathCheck(void) {
    struct stat st;
    return stat(VAULT_PATH, &st) == 0;
}
