/*
 * Turns a raw write log into a list of entries and plays a range of them onto an image. Parsing
 * checks each length against the log before using it and keeps only the offset of a write's data,
 * not the bytes. Replay therefore needs the same log string the entries were parsed from.
 */
#include "support/log_writes.h"

#include "support/files.h"

#include <cstring>
#include <stdexcept>

#include <unistd.h>

namespace vels::test {
namespace {

constexpr size_t kSuperSize = 8 + 8 + 8 + 4;
constexpr size_t kEntrySize = size_t{8} * 4; // sector, sector count, flags, data length

// Builds the number from its last byte to its first: bytes 34 12 give 0x12, then 0x12 << 8 | 0x34
// = 0x1234. The cast stops bytes from 0x80 up from sign-extending. Indexing is unchecked, so the
// caller tests the length first.
uint64_t Le(const std::string &s, size_t at, size_t bytes) {
    uint64_t v = 0;
    for (size_t i = bytes; i-- > 0;)
        v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

void WriteAllAt(int fd, const char *data, size_t size, uint64_t offset) {
    while (size > 0) {
        // pwrite may take fewer bytes than asked, so the loop moves on by what was written.
        ssize_t n = pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n <= 0)
            ThrowErrno("pwrite to the replayed image");
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
}

} // namespace

size_t LogWrites::MarkIndex(const std::string &text) const {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].IsMark() && entries[i].mark == text)
            return i;
    throw std::runtime_error("no mark \"" + text + "\" in the log");
}

LogWrites ParseLogWrites(const std::string &log) {
    if (log.size() < kSuperSize)
        throw std::runtime_error("log shorter than its super block");
    if (Le(log, 0, 8) != kLogWritesMagic)
        throw std::runtime_error("not a write log (bad magic)");
    if (Le(log, 8, 8) != kLogWritesVersion)
        throw std::runtime_error("write log version " + std::to_string(Le(log, 8, 8)));
    LogWrites parsed;
    const uint64_t count = Le(log, 16, 8);
    parsed.block_size = static_cast<uint32_t>(Le(log, 24, 4));
    const uint64_t bs = parsed.block_size;
    // A power of two shares no bit with its predecessor: 4096 & 4095 is 0, but 6144 & 6143 is
    // 4096. The minimum guarantees that an entry's four numbers fit in its block.
    if (bs < kEntrySize || (bs & (bs - 1)) != 0)
        throw std::runtime_error("write log block size " + std::to_string(bs));
    uint64_t at = bs; // entries start in block 1
    for (uint64_t i = 0; i < count; ++i) {
        const std::string where = "write log entry " + std::to_string(i);
        // Testing `at` first keeps the unsigned subtraction from wrapping.
        if (at > log.size() || log.size() - at < bs)
            throw std::runtime_error(where + " lies beyond the end");
        LogWritesEntry e;
        e.sector = Le(log, at, 8);
        e.nr_sectors = Le(log, at + 8, 8);
        e.flags = Le(log, at + 16, 8);
        const uint64_t data_len = Le(log, at + 24, 8);
        if (e.IsMark()) {
            if (data_len > bs - kEntrySize)
                throw std::runtime_error(where + ": mark longer than its block");
            e.mark = log.substr(at + kEntrySize, data_len);
            at += bs;
        } else if ((e.flags & kLogDiscard) != 0 || e.nr_sectors == 0) {
            at += bs; // no data follows a discard or a flush
        } else {
            e.data_offset = at + bs;
            // Dividing the remaining bytes avoids the overflow that nr_sectors * bs could have
            // with a huge count. With 2048 bytes left and 512-byte blocks, 4 sectors pass and 5
            // throw.
            if (e.nr_sectors > (log.size() - e.data_offset) / bs)
                throw std::runtime_error(where + ": data beyond the end");
            at = e.data_offset + e.nr_sectors * bs;
        }
        parsed.entries.push_back(std::move(e));
    }
    return parsed;
}

void ReplayLogWrites(const LogWrites &parsed, const std::string &log, int image_fd, size_t from,
                     size_t to) {
    const uint64_t bs = parsed.block_size;
    const std::string zeros(bs, '\0');
    for (size_t i = from; i < to && i < parsed.entries.size(); ++i) {
        const LogWritesEntry &e = parsed.entries[i];
        if (!e.Writes())
            continue;
        if ((e.flags & kLogDiscard) != 0) {
            // Discarding 2 sectors at sector 10 with 4096-byte blocks zeroes bytes 40960 to 49151.
            for (uint64_t s = 0; s < e.nr_sectors; ++s)
                WriteAllAt(image_fd, zeros.data(), bs, (e.sector + s) * bs);
        } else {
            WriteAllAt(image_fd, log.data() + e.data_offset, e.nr_sectors * bs, e.sector * bs);
        }
    }
}

} // namespace vels::test
