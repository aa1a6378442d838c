// The volume attribute value as the extended attribute holds it (up to 1,024 bytes, with or
// without its terminator): the reader never reads past it and gives strtol's number of int range.
#include "volume_internal.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const size_t n = size < 1024 ? size : 1024;
    // The bytes read and the one byte of room the reader keeps after them.
    char *value = static_cast<char *>(malloc(n + 1));
    if (value == nullptr)
        return 0;
    memcpy(value, data, n);
    int attr = 12345;
    const int rc = vlibc::volume::ParseAttributeValue(value, n, &attr);
    free(value);
    std::string text(reinterpret_cast<const char *>(data), n);
    text = text.c_str();
    errno = 0;
    char *end = nullptr;
    const long v = strtol(text.c_str(), &end, 10);
    const bool number = end != text.c_str() && v >= INT_MIN && v <= INT_MAX;
    if ((rc == 0) != number || (rc == 0 && attr != static_cast<int>(v)) ||
        (rc != 0 && attr != 12345))
        abort();
    return 0;
}
