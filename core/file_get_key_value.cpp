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
    if (line == nullptr || key == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
    return LineKeyMatches(line, key) ? 1 : 0;
}

extern "C" int VLIBCFileGetKeyValue(const char *path, const char *key, char *buffer, int size,
                                    int flags) {
    if (flags < 0 || path == nullptr || key == nullptr || (buffer == nullptr && size != 0)) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return -1;
    }
    long long n = 0;
    const int rc = ForEachLine(path, VLIBC_SETTINGS_SITE, [&](std::string_view line) {
        if (!LineKeyMatches(line, key))
            return Step::Next;
        if (auto value = LineValue(line)) {
            n = (long long)value->size() + 1;
            if (buffer != nullptr && n <= size) {
                memcpy(buffer, value->data(), value->size());
                buffer[n - 1] = '\0';
            }
        }
        return (flags & FILE_GET_LAST) == 0 ? Step::Stop : Step::Next;
    });
    // Also a failed read: it would otherwise pass for an absent key or an earlier value.
    if (rc < 0)
        return -1;
    if (buffer != nullptr && n > size) {
        VLIBC_ERR_SET(ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    if (n == 0) {
        VLIBC_ERR_SET(ERR_KEY_NOT_FOUND);
        return 0;
    }
    return int(n);
}

extern "C" int VLIBCFileCheckKeyValue(const char *path, const char *key, const char *value) {
    if (path == nullptr || key == nullptr || value == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return 0;
    }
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
