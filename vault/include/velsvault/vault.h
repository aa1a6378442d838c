/* The key vault: 496 bytes of key material sealed on the boot partition under a key derived
 * from the device's identity, so that the file opens only on the device that sealed it. */
#ifndef VELSVAULT_VAULT_H
#define VELSVAULT_VAULT_H

#include <stdbool.h>
#include <stddef.h>

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

#define VAULT_PLAIN_SIZE 496
#define VAULT_FILE_SIZE 512 /* the authenticator (16 bytes) and the ciphertext */
#define VAULT_KEY_SIZE 32
#define VAULT_NONCE_SIZE 24

/* Mounts the boot partition (up to 5 attempts) / unmounts it (up to 5 attempts). */
bool VaultOpen(void);
bool VaultClose(void);
/* The current key into a 32-byte buffer. */
bool VaultGetKey(unsigned char *key);
/* true when the vault opens with the current key. */
bool VaultIsCurrent(void);
/* Opens the vault with the current (VaultLoad) or the legacy key into buf; size must be 496. */
bool VaultLoad(unsigned char *buf, size_t size);
bool VaultLoadLegacy(unsigned char *buf, size_t size);
/* Seals buf (size 496) with the current key and replaces the vault with it. */
bool VaultFlush(const unsigned char *buf, size_t size);
/* true when the vault file exists. */
bool VaultPathCheck(void);

VLIBC_END_DECLS

#endif
