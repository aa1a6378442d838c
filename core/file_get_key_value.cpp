// VLIBCFileGetKeyValue, VLIBCFileCheckKeyValue, VLIBCFileLineKeyMatch: one key of a settings file.
#include "settings_line.h"
#include "settings_reader.h"
#include "vlibc_log.h"

#include <vlibc/error.h>
#include <vlibc/file.h>

#include <cstring>
#include <strings.h>

using namespace vlibc::settings;

extern "C" int VLIBCFileLineKeyMatch(const char *line, const char *key) {
    if (line == nullptr || key == nullptr)
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, 0);
    return LineKeyMatches(line, key) ? 1 : 0;
}

namespace {

// Hands the lines of text that can hold key (all of them when that cannot be told from the
// text) to onLine until it says true.
template <class OnLine>
void ForEachCandidate(const Lines &lines, std::string_view key, OnLine &&onLine) {
    size_t next = 0;
    if (key.empty() || key.find('\n') != std::string_view::npos) {
        for (size_t at = 0; at < lines.size(); at = next)
            if (onLine(lines.At(at, next)))
                return;
        return;
    }
    // A line that matches holds the key's text: search the text for it and look only at the
    // lines it occurs in.
    const std::string_view text = lines.text();
    for (size_t from = 0; from < text.size(); from = next) {
        const void *hit = memmem(text.data() + from, text.size() - from, key.data(), key.size());
        if (hit == nullptr)
            return;
        const size_t at = lines.StartOf(from, size_t(static_cast<const char *>(hit) - text.data()));
        if (onLine(lines.At(at, next)))
            return;
    }
}

} // namespace

namespace {

// What VLIBCFileGetKeyValue gives for key on the text read (its arguments checked).
int KeyValueIn(const Lines &lines, const char *key, char *buffer, int size, int flags) {
    long long n = 0;
    ForEachCandidate(lines, key, [&](std::string_view line) {
        if (!LineKeyMatches(line, key))
            return false;
        if (auto value = LineValue(line)) {
            n = (long long)value->size() + 1;
            if (buffer != nullptr && n <= size) {
                memcpy(buffer, value->data(), value->size());
                buffer[n - 1] = '\0';
            }
        }
        return (flags & FILE_GET_LAST) == 0;
    });
    if (buffer != nullptr && n > size)
        return VLIBC_ERR_FAIL(ERR_BUFFER_TOO_SMALL);
    if (n == 0)
        return VLIBC_ERR_FAIL_AS(ERR_KEY_NOT_FOUND, 0);
    return int(n);
}

} // namespace

extern "C" int VLIBCFileGetKeyValue(const char *path, const char *key, char *buffer, int size,
                                    int flags) {
    if (flags < 0 || path == nullptr || key == nullptr || (buffer == nullptr && size != 0))
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    const FileText file(path);
    // Also a failed read: it would otherwise pass for an absent key or an earlier value.
    if (CheckRead(file, VLIBC_SETTINGS_SITE) < 0)
        return -1;
    return KeyValueIn(Lines(file.text(), file.HasZeroByte()), key, buffer, size, flags);
}

extern "C" int VLIBCFileGetKeyValues(const char *path, const char *const keys[],
                                     char *const buffers[], const int sizes[], int results[],
                                     int count, int flags) {
    if (flags < 0 || path == nullptr || keys == nullptr || buffers == nullptr || sizes == nullptr ||
        results == nullptr || count < 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    const FileText file(path);
    if (CheckRead(file, VLIBC_SETTINGS_SITE) < 0) {
        for (int i = 0; i < count; ++i)
            results[i] = -1;
        return -1;
    }
    const Lines lines(file.text(), file.HasZeroByte());
    for (int i = 0; i < count; ++i) {
        if (keys[i] == nullptr || (buffers[i] == nullptr && sizes[i] != 0))
            results[i] = VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
        else
            results[i] = KeyValueIn(lines, keys[i], buffers[i], sizes[i], flags);
    }
    return 0;
}

extern "C" int VLIBCFileCheckKeyValue(const char *path, const char *key, const char *value) {
    if (path == nullptr || key == nullptr || value == nullptr)
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, 0);
    char buffer[512];
    const int n = VLIBCFileGetKeyValue(path, key, buffer, sizeof(buffer), 0);
    if (n < 0) {
        VLIBC_LOG_DEBUG("VLIBCFileGetKeyValue(%s) failed " VLIBC_ERR_FMT, key, VLIBC_ERR_ARGS);
        return 0;
    }
    if (n == 0)
        return 0;
    return strcasecmp(buffer, value) == 0 ? 1 : 0;
}
