// Upper-casing of UTF-16 and UTF-8 strings through ICU (full case mapping: the sharp s becomes SS).
#include "str_internal.h"

#include <vlibc/error.h>
#include <vlibc/str.h>

#include <unicode/ustring.h>

#include <climits>
#include <cstring>

namespace vlibc::str {

int UpperUTF16(const char *s, UCharBuffer &out) {
    const size_t len = std::strlen(s);
    if (len > (INT_MAX - 1) / 4)
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    const int32_t capacity = static_cast<int32_t>(2 * (len + 1) - 1);
    UCharBuffer wide(
        static_cast<UChar *>(std::malloc(sizeof(UChar) * static_cast<size_t>(capacity))));
    if (!wide)
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8(wide.get(), capacity, &n, s, -1, &status);
    if (U_FAILURE(status))
        return VLIBC_ERR_FAIL(ERR_ICU_FAILED);
    const int32_t upperCapacity = 2 * n + 1;
    UChar *upper =
        static_cast<UChar *>(std::malloc(sizeof(UChar) * static_cast<size_t>(upperCapacity)));
    if (upper == nullptr)
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    const int m = VLIBCUnicodeUTF16StrUpper(wide.get(), &upper, upperCapacity);
    out.reset(upper);
    return m;
}

} // namespace vlibc::str

extern "C" int VLIBCUnicodeUTF16StrUpper(const UChar *source, UChar **destination, int capacity) {
    if (destination == nullptr || *destination == nullptr || capacity <= 0 || source == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = u_strToUpper(*destination, capacity, source, -1, "", &status);
    // A result that exactly fills the buffer comes back unterminated (a warning, not an error);
    // callers read it as a terminated string, so it is grown like a buffer that is too small.
    if (U_SUCCESS(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
        return n;
    }
    if ((U_FAILURE(status) && n >= capacity) || status == U_STRING_NOT_TERMINATED_WARNING) {
        if (n >= INT_MAX)
            return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
        auto *grown = static_cast<UChar *>(
            std::realloc(*destination, sizeof(UChar) * (static_cast<size_t>(n) + 1)));
        if (grown == nullptr)
            return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
        *destination = grown;
        status = U_ZERO_ERROR;
        n = u_strToUpper(grown, n + 1, source, -1, "", &status);
        if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
            return VLIBC_ERR_FAIL(ERR_ICU_FAILED);
        return n;
    }
    return VLIBC_ERR_FAIL(ERR_ICU_FAILED);
}

extern "C" int VLIBCUnicodeUTF8StrUpper(const char *source, char *destination, int size) {
    if (source == nullptr || size < 0 || (size > 0 && destination == nullptr))
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    if (*source == '\0') {
        if (size != 0) {
            destination[0] = '\0';
        }
        return 0;
    }
    vlibc::str::UCharBuffer upper;
    const int m = vlibc::str::UpperUTF16(source, upper);
    if (m < 0) {
        return -1;
    }
    if (m > (INT_MAX - 1) / 6)
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    const int32_t capacity = 6 * m + 1;
    vlibc::FreePtr<char> utf8(static_cast<char *>(std::malloc(static_cast<size_t>(capacity))));
    if (!utf8)
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(utf8.get(), capacity, &length, upper.get(), m, &status);
    if (U_FAILURE(status))
        return VLIBC_ERR_FAIL(ERR_ICU_FAILED);
    if (size != 0) {
        // A result that does not fit with its terminator is a failure: an empty string passed
        // off as the upper-cased text would match everything it is compared with.
        if (length >= size) {
            destination[0] = '\0';
            return VLIBC_ERR_FAIL(ERR_BUFFER_TOO_SMALL);
        }
        std::memcpy(destination, utf8.get(), static_cast<size_t>(length) + 1);
    }
    return length;
}
