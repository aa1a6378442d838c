// The steps of main: the single tasks, the full update and its endings.
#pragma once

#include <cstddef>

namespace updt {

// Flags of the command line that the full update looks at.
struct RunOptions {
    bool decompress = false;  // -x
    bool successS = false;    // -s
    bool smallUpdate = false; // -r
    bool imageBackup = false; // -i
};

// The full update from the directory of argv0; the exit status of main.
int RunFullUpdate(const RunOptions &options, const char *argv0);

// -d: compare the update with the system on the disk (network-install mode only).
int RunDiskVersionCheck();
// -a: verify the recovery copy of the boot images under the root mount point.
int RunRecoverPatchCheck(const char *rootMount);
// -f / -b: enter dir and update the factory partition or the BIOS.
int RunFactoryTask(const char *dir);
int RunBiosTask(const char *dir);

// Removes "vxo-upgrade" from the reason list of every package service.
void ResetUpgradeReasons();

// The database dump script for old systems and its writer (a fresh file; 0 or -1).
extern const char kPgsqlDumpScript[];
extern const std::size_t kPgsqlDumpScriptSize;
int WritePgsqlDumpScript(const char *path);

} // namespace updt
