// VLIBCHashFileHash2File and VLIBCFileSetPair: a whole hash in settings-file form.
#include "file_write_internal.h"

#include <vlibc/error.h>
#include <vlibc/file_write.h>
#include <vlibc/hash.h>
#include <vlibc/owners.hpp>

#include <new>

using namespace vlibc::settings_write;

namespace {

int Hash2File(FILE *stream, const char *section, const VLIBSZHASH *hash, Form form) {
    if (section != nullptr && fprintf(stream, "[%s]\n", section) < 0)
        return VLIBC_ERR_FAIL(ERR_WRITE_FAILED);
    if (hash == nullptr)
        return 0;
    for (int i = 0; i < hash->buckets; ++i) {
        const VLIBSZHASH_SLOT &s = hash->slots[i];
        if (s.key == nullptr || s.value == nullptr)
            continue;
        const std::string line = FormatLine(form, s.key, s.value);
        if (fwrite(line.data(), 1, line.size(), stream) != line.size())
            return VLIBC_ERR_FAIL(ERR_WRITE_FAILED);
    }
    return 0;
}

} // namespace

extern "C" int VLIBCHashFileHash2File(FILE *stream, const char *section, const VLIBSZHASH *hash,
                                      const char *format) {
    if (stream == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    if (VLIBCFileCheckFormat(format) == 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    // Nothing written may add lines beyond the header and one line per entry.
    if ((section != nullptr && HasLineBreak(section)) || !IsWritableHash(hash))
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    try {
        return Hash2File(stream, section, hash, *FormOf(format));
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
}

extern "C" int VLIBCFileSetPair(const char *path, const VLIBSZHASH *hash, const char *format) {
    if (path == nullptr || hash == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    // Refused before the file is truncated, so a bad call leaves it as it was.
    if (VLIBCFileCheckFormat(format) == 0 || !IsWritableHash(hash))
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    // Created or truncated in place; never through a link, never waiting on a FIFO.
    vlibc::UniqueFd owner(
        open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!owner)
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    struct stat st;
    if (fstat(owner.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    FILE *fp = fdopen(owner.get(), "w");
    if (fp == nullptr)
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    const int fd = owner.release(); // the stream owns it now
    int rc = VLIBCHashFileHash2File(fp, nullptr, hash, format);
    // Content that never reached the disk is a failed write, not a success.
    bool flushed = fflush(fp) == 0;
    flushed = fsync(fd) == 0 && flushed;
    flushed = fclose(fp) == 0 && flushed;
    if (!flushed && rc == 0) {
        VLIBC_ERR_SET(ERR_WRITE_FAILED);
        rc = -1;
    }
    return rc;
}
