// Trimming blanks (and one pair of enclosing double quotes) or a given set of characters.
#include <vlibc/error.h>
#include <vlibc/str.h>

#include <cstring>

namespace {

constexpr const char *kBlanks = " \t\n\r";

bool InSet(const char *set, char c) {
    return c != '\0' && std::strchr(set, c) != nullptr;
}

int Trim(char *source, char *destination, const char *set, bool dropQuotes) {
    if (source == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    const size_t length = std::strlen(source);
    // A destination inside the source after its first byte would overwrite text not yet copied.
    if (destination != nullptr && destination > source && destination <= source + length)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    if (destination == nullptr) {
        destination = source;
    }
    const char *first = source;
    while (InSet(set, *first)) {
        ++first;
    }
    if (*first == '\0') {
        destination[0] = '\0';
        return 0;
    }
    const char *last = source + length - 1;
    while (InSet(set, *last)) {
        --last;
    }
    if (dropQuotes && last != first && *first == '"' && *last == '"') {
        ++first;
        --last;
    }
    const size_t span = static_cast<size_t>(last + 1 - first);
    std::memmove(destination, first, span);
    destination[span] = '\0';
    return static_cast<int>(span);
}

} // namespace

extern "C" int VLIBCStrTrimSpace(char *source, char *destination) {
    return Trim(source, destination, kBlanks, true);
}

extern "C" int VLIBCStrTrim(char *source, char *destination, const char *characters) {
    return Trim(source, destination, characters != nullptr ? characters : kBlanks, false);
}
