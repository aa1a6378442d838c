/* Switching the calling process to another user's identity (groups, gids, uids). */
#ifndef VLIBC_CRED_H
#define VLIBC_CRED_H

#include <pwd.h>
#include <stdbool.h>
#include <sys/types.h>

#include <vlibc/cdefs.h>

VLIBC_BEGIN_DECLS

/* effective_only: change only the effective ids, so that root can be regained later;
 * otherwise real, effective and saved ids all change for good.
 * The Reset* functions first require that the process can become root. */
bool ResetCredentials(const struct passwd *user, bool effective_only);
bool ResetCredentialsByName(const char *name, bool effective_only);
/* Runs as the file's owner; effective-only exactly when the file's group is 1. */
bool ResetCredentialsByExecutable(const char *path, bool follow_links);

/* The same without the privilege check. */
bool CredentialsSwitchByName(const char *name, bool effective_only);
bool CredentialsSwitchByExecutable(const char *path, bool follow_links);
bool CredentialsSwitch(const struct passwd *user, bool effective_only);
/* Effective-only switch to uid and gid; (0, 0) tells whether root can be regained. */
bool CredentialsCanReset(uid_t uid, gid_t gid);

VLIBC_END_DECLS

#endif
