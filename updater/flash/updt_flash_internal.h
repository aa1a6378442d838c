// Shared pieces of the flash partition update.
#pragma once

#include <updt/flash.h>
#include <vlibc/log_macros.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <syslog.h>

// The flash update's own message form: "%s(%d): " with the operation's name and the line.
#define UPDT_FLASH_LOG(fmt, ...)                                                                   \
    VLIBC_LOG_LINE(LOG_ERR, "%s(%d): ", __func__, fmt __VA_OPT__(, ) __VA_ARGS__)

namespace updt::flash {

// A partition name read from the flash or the table, fit to name a backup file: non-empty,
// ended within max bytes, without '/'.
bool NameUsable(const char *name, size_t max);

// Erase blocks an image of datalen bytes needs (rounded up).
uint64_t BlocksFor(uint64_t datalen, uint32_t eraseBlock);

// size / erase block - nblock, limited to what the record holds.
int32_t Balance(uint32_t size, uint64_t nblock, uint32_t eraseBlock);

// Records the table walks: the count, at most the table's 8.
int Walked(int count);

// The 8-entry partition array of the table: the layout the adjustment made, or with original
// the one it had before (deltas and shifts undone).
void BuildPartitions(const UPDT_MTD_PATCH *table, int count, bool original,
                     UPDT_MSYS_PARTITION out[UPDT_MTD_PATCH_MAX]);

// dd of in to out with 16384-byte blocks, as an argument vector; shown is the command the log
// gives. 0, or -1 after UPDTExecute's failure line.
int Dd(const std::string &in, const std::string &out, const std::string &shown);

// "/dev/mtd<n>".
std::string MtdDevice(int n);

// The backup file of a partition: "<update dir>/b@ckup/mtd_<name>".
std::string BackupFile(const char *partition);

} // namespace updt::flash
