// Joining the entries of a string list into one text.
#include "list_internal.h"
#include "vlibc_log.h"

#include <vlibc/error.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

extern "C" int VLIBCSzListDump2Str(const VLIBSZLIST *list, const char *separator, char *buffer,
                                   int bufferSize) {
    if (list == nullptr || separator == nullptr || buffer == nullptr || bufferSize <= 0) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        VLIBC_LOG_ERR("Parameter error");
        return -1;
    }
    // Zeroed, and the total stays below the size: the pieces copied in stay terminated.
    std::memset(buffer, 0, static_cast<size_t>(bufferSize));
    const size_t separatorLength = std::strlen(separator);
    int64_t total = 0;
    char *end = buffer;
    for (int32_t i = 0; i < list->count; ++i) {
        const char *entry = list->entries[i];
        const size_t length = std::strlen(entry);
        total += static_cast<int64_t>(length) + (i > 0 ? static_cast<int64_t>(separatorLength) : 0);
        if (total >= bufferSize)
            return VLIBC_ERR_FAIL(ERR_LIST_TOO_LONG);
        if (i > 0)
            end = std::copy_n(separator, separatorLength, end);
        end = std::copy_n(entry, length, end);
    }
    return static_cast<int>(total);
}
