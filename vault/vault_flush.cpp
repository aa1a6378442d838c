// Sealing the vault with the current key and replacing the file with it.
#include "velsvault_internal.h"
#include "velsvault_log.h"
#include "velsvault_paths.h"

#include <vlibc/error.h>
#include <vlibc/file_replace.h>
#include <vlibc/proc_query.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The sealed bytes go to a new file that replaces the old one only once it is on the disk, so
// a crash or a full partition never leaves a vault that opens for nobody.
bool WriteAndReplace(const unsigned char *sealed) {
    vlibc::FileReplacement file;
    if (file.Create(VAULT_PATH, VAULT_PATH_NEW, 0400, O_SYNC) != 0) {
        VAULT_LOG(LOG_CRIT, "unable to flush the Vault (open), %s", strerror(errno));
        return false;
    }
    bool ok = true;
    if (VLIBCProcWrite(file.fd(), sealed, VAULT_FILE_SIZE) != VAULT_FILE_SIZE) {
        VAULT_LOG(LOG_CRIT, "unable to flush the Vault (write), %s", strerror(errno));
        ok = false;
    } else if (file.Sync() != 0) {
        VAULT_LOG(LOG_CRIT, "unable to flush the Vault (fsync), %s", strerror(errno));
        ok = false;
    }
    if (file.Close() != 0 && ok) {
        VAULT_LOG(LOG_CRIT, "unable to flush the Vault (close), %s", strerror(errno));
        ok = false;
    }
    if (!ok)
        return false;
    int code = file.Rename();
    if (code == ERR_RENAME_FAILED)
        VAULT_LOG(LOG_CRIT, "unable to flush the Vault (rename), %s", strerror(errno));
    else if (code != 0)
        VAULT_LOG(LOG_CRIT, "unable to flush the Vault (fsync), %s", strerror(errno));
    return code == 0;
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
    if (!WriteAndReplace(sealed))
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
