// Sealing the vault with the current key and replacing the file with it.
#include "velsvault_internal.h"
#include "velsvault_log.h"
#include "velsvault_paths.h"

#include <vlibc/owners.hpp>
#include <vlibc/proc_query.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The sealed bytes go to a new file that replaces the old one only once it is on the disk, so
// a crash or a full partition never leaves a vault that opens for nobody.
bool WriteNew(const unsigned char *sealed) {
    unlink(VAULT_PATH_NEW); // left by an earlier run that was cut short
    vlibc::UniqueFd fd(
        open(VAULT_PATH_NEW, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_SYNC | O_CLOEXEC, 0400));
    if (!fd) {
        VAULT_LOG(LOG_CRIT, "unable to flush the Vault (open), %s", strerror(errno));
        return false;
    }
    bool ok = true;
    if (VLIBCProcWrite(fd.get(), sealed, VAULT_FILE_SIZE) != VAULT_FILE_SIZE) {
        VAULT_LOG(LOG_CRIT, "unable to flush the Vault (write), %s", strerror(errno));
        ok = false;
    } else if (fsync(fd.get()) != 0) {
        VAULT_LOG(LOG_CRIT, "unable to flush the Vault (fsync), %s", strerror(errno));
        ok = false;
    }
    if (fd.Close() != 0 && ok) {
        VAULT_LOG(LOG_CRIT, "unable to flush the Vault (close), %s", strerror(errno));
        ok = false;
    }
    if (!ok)
        unlink(VAULT_PATH_NEW);
    return ok;
}

bool Replace() {
    if (rename(VAULT_PATH_NEW, VAULT_PATH) != 0) {
        VAULT_LOG(LOG_CRIT, "unable to flush the Vault (rename), %s", strerror(errno));
        unlink(VAULT_PATH_NEW);
        return false;
    }
    vlibc::UniqueFd dir(open(VLIBC_PATH_BOOT_MOUNT, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir || fsync(dir.get()) != 0) {
        VAULT_LOG(LOG_CRIT, "unable to flush the Vault (fsync), %s", strerror(errno));
        return false;
    }
    return true;
}

} // namespace

extern "C" bool VaultFlush(const unsigned char *buf, size_t size) {
    if (buf == nullptr || size != VAULT_PLAIN_SIZE)
        return false;
    vault::Key key;
    if (!vault::CurrentKeyGet(key)) {
        VAULT_LOG_ERR("fail to get key");
        return false;
    }
    vault::Nonce nonce;
    if (!vault::NonceGet(nonce)) {
        VAULT_LOG_ERR("fail to get nonce");
        return false;
    }
    unsigned char sealed[VAULT_FILE_SIZE];
    if (crypto_secretbox_easy(sealed, buf, size, nonce.data(), key.data()) != 0) {
        VAULT_LOG(LOG_CRIT, "unable to flush the Vault (encrypt)");
        return false;
    }
    if (!WriteNew(sealed) || !Replace())
        return false;
    // Success only for a vault that is on the disk and opens to what was given.
    vault::Plain back;
    if (vault::SealedRead(VAULT_PATH, key, nonce, back, false) != vault::ReadResult::Ok ||
        sodium_memcmp(back.data(), buf, size) != 0) {
        VAULT_LOG(LOG_CRIT, "unable to flush the Vault (verify)");
        return false;
    }
    return true;
}
