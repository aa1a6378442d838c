// The steps of main: the single tasks, the full update and its endings.
#pragma once

#include <cstddef>

namespace updt {

// The exit statuses of the updater, in the order of the README's table. Any other status is the
// result of the space check or of the single task that ran.
enum ExitStatus : int {
    kExitSuccess = 0,
    kExitOptionError = -1,       // also -d outside network-install mode, a failed -a check
    kExitOpenCurrentDir = 1,     // the current directory could not be opened
    kExitReturnToDir = 2,        // the saved directory could not be re-entered at the end
    kExitChdir = 3,              // the update directory (or the -f/-b directory)
    kExitMountRoot = 5,          // -d: the root partition could not be mounted
    kExitSmallUpdateUnique = 12, // the small update is for another unit
    kExitBootBackup = 15,        // backing up the boot images failed
    kExitBootInstall = 16,       // installing the boot images failed
    kExitBootPrepare = 19,       // the boot-loader script, the boot patch table
    kExitBootSide = 21,          // boot partition, verification, factory partition, BIOS
    kExitExtract = 26,           // extracting the root file system and packages failed
    kExitVqxPrepare2 = 56,       // the VM cluster's prepare answered 2
    kExitVqxPrepareOther = 57,   // ... answered anything but 0 to 3
    kExitVqxPrepare3 = 58,       // ... answered 3
    kExitMigrationBackup = 61,   // the image backup for system migration, on a dual-head unit
};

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
