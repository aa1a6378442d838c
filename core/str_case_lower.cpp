// Lower-casing the ASCII letters of a string (the C locale's tolower).
#include <vlibc/error.h>
#include <vlibc/str.h>

#include <cstring>

extern "C" char *VLIBCStrCaseLower(const char *source, char *destination, int size) {
    // The source may be constant (a literal, a value of a read-only table): the result is only
    // ever written through destination.
    if (source == nullptr || destination == nullptr)
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, nullptr);
    const size_t length = std::strlen(source);
    if (size < 0 || length + 1 > static_cast<size_t>(size))
        return VLIBC_ERR_FAIL_AS(ERR_BUFFER_TOO_SMALL, nullptr);
    std::memmove(destination, source, length + 1);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(destination[i]);
        if (c >= 'A' && c <= 'Z') {
            destination[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    return destination;
}
