// A reader of the log that the kernel's "log-writes" device-mapper target keeps of every write
// to the device beneath it, and the replay of its entries onto a copy of the device's starting
// image, for tests that rebuild each state a power cut can leave behind.
//
// The log, all numbers little-endian: block 0 holds the super block (magic, version, entry
// count, block size); from block 1 each entry takes one block (sector, sector count, flags,
// data length; a mark's text follows in the same block) and a write's data follows in the next
// sector-count blocks. Sectors and counts are in units of the block size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vels::test {

inline constexpr uint64_t kLogWritesMagic = 0x6a736677736872ULL;
inline constexpr uint64_t kLogWritesVersion = 1;

enum LogWritesFlag : uint64_t {
    kLogFlush = 1u << 0,    // a cache flush: every write logged before it is on the medium
    kLogFua = 1u << 1,      // a write that went to the medium at once
    kLogDiscard = 1u << 2,  // the sectors were discarded
    kLogMark = 1u << 3,     // a mark set from user space; no write
    kLogMetadata = 1u << 4, // a write the file system marked as its metadata
};

struct LogWritesEntry {
    uint64_t sector = 0;
    uint64_t nr_sectors = 0;
    uint64_t flags = 0;
    std::string mark;         // the text of a mark entry
    uint64_t data_offset = 0; // where a write's data starts in the log, in bytes

    bool IsMark() const { return (flags & kLogMark) != 0; }
    // Whether a disk with a volatile write cache holds every earlier entry after this one.
    bool IsDurablePoint() const { return (flags & (kLogFlush | kLogFua)) != 0; }
    // Whether the entry changes the device's content.
    bool Writes() const { return !IsMark() && nr_sectors > 0; }
};

struct LogWrites {
    uint32_t block_size = 0;
    std::vector<LogWritesEntry> entries;

    // The index of the first mark entry with this text; throws when there is none.
    size_t MarkIndex(const std::string &text) const;
};

// Parses a whole log; throws std::runtime_error saying what is wrong when it is not one (bad
// magic or version, an entry or its data beyond the end, a mark longer than its block).
LogWrites ParseLogWrites(const std::string &log);

// Applies entries [from, to) of the log to the image open as `image_fd`, as the device received
// them: each write's data at its sector, zeros over discarded sectors. Throws on failure.
void ReplayLogWrites(const LogWrites &parsed, const std::string &log, int image_fd, size_t from,
                     size_t to);

} // namespace vels::test
