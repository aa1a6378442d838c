// The builds at which the updater's rules change, and the one reader of the running build.
#pragma once

#include <cstddef>

namespace updt {

// The newest installed build that cannot take an update directly: it must go through an interim
// version first (the pre-check's system-version test blocks it too).
inline constexpr int kLastBuildNeedingInterim = 7320;
// The newest build whose interim version is 5.2-5565. The required-version table of the
// pre-check compares the running version code with it, as the system states.
inline constexpr int kLastBuildBefore5565 = 5564;
// Builds up to this one need room on an internal volume for the extraction.
inline constexpr int kLastBuildExtractingOnVolume = 7277;
// The newest build whose PostgreSQL database is dumped after the update.
inline constexpr long kLastBuildWithOldDatabase = 5873;
// The newest build that always takes the update's boot-loader configuration.
inline constexpr long kLastBuildAlwaysCopyingGrub = 15024;
// The newest build whose LDAP server blocks an update while HA runs.
inline constexpr int kLastBuildLdapBlockedUnderHa = 15016;
// The newest video-package build that blocks the update.
inline constexpr long kLastVidmereBuildBlocking = 1554;
// The one build whose package services keep "vxo-upgrade" in their reason lists when an update
// fails; compared as text.
inline constexpr char kBuildKeepingUpgradeReasons[] = "7135";

// Reads "buildnumber" of the running system's version record into build, a buffer of size
// bytes. Returns what VLIBCFileGetKeyValue returns: the value's size with its terminating zero
// when it was read, 0 when the key is absent, -1 when the file cannot be read or the value does
// not fit (error recorded). The callers keep their own buffer sizes: the refusal of a value
// that does not fit is part of each one's behaviour.
int RunningBuildRead(char *build, size_t size);

} // namespace updt
