// Replacing the first occurrence of a text.
#include <vlibc/error.h>
#include <vlibc/str.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

extern "C" int VLIBCStrReplace(char *string, const char *find, const char *replacement,
                               char *output, int size) {
    if (string == nullptr || find == nullptr || replacement == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    const size_t findLength = std::strlen(find);
    const int64_t needed = static_cast<int64_t>(std::strlen(string)) + 1 +
                           static_cast<int64_t>(std::strlen(replacement)) -
                           static_cast<int64_t>(findLength);
    if (size < needed)
        return VLIBC_ERR_FAIL(ERR_BUFFER_TOO_SMALL);
    const char *at = std::strstr(string, find);
    if (at == nullptr) {
        return 0;
    }
    try {
        // Built aside, so an output buffer that overlaps the string is safe too.
        std::string result(string, static_cast<size_t>(at - string));
        result += replacement;
        result += at + findLength;
        std::memcpy(output != nullptr ? output : string, result.c_str(), result.size() + 1);
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
    return 1;
}
