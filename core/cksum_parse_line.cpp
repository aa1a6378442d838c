// VLIBCCksumParseLine: one line of "checksum.vels".
//
// "<crc> <size> <name>" as "cksum -o 3" prints it, or the payload's form with the two sample
// numbers after the name. Fields are separated by blanks or tabs; numbers are plain decimal
// digits that must fit their field; the name is a plain file name (no '/', not "." or "..")
// of at most VLIBC_CKSUM_NAME_MAX bytes without control characters. Anything else is refused: a
// damaged list must never make a check pass by naming other files or no size at all.
#include <vlibc/cksum.h>
#include <vlibc/error.h>

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

template <typename T> bool ParseDecimal(std::string_view field, T *out) {
    if (field.empty())
        return false;
    for (char c : field)
        if (c < '0' || c > '9')
            return false;
    T value{};
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (ec != std::errc() || end != field.data() + field.size())
        return false;
    *out = value;
    return true;
}

} // namespace

extern "C" int VLIBCCksumParseLine(const char *line, VLIBC_CKSUM_ENTRY *entry) {
    if (line == nullptr || entry == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    std::string_view rest(line);
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r'))
        rest.remove_suffix(1);

    // Control characters (a line end inside the line, escapes) belong to no field.
    for (char c : rest)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
            return VLIBC_ERR_FAIL(ERR_BAD_FORMAT);

    std::string_view fields[6];
    size_t count = 0;
    for (;;) {
        while (!rest.empty() && IsBlank(rest.front()))
            rest.remove_prefix(1);
        if (rest.empty())
            break;
        size_t end = 0;
        while (end < rest.size() && !IsBlank(rest[end]))
            ++end;
        if (count == 6) {
            count = 7; // too many fields
            break;
        }
        fields[count++] = rest.substr(0, end);
        rest.remove_prefix(end);
    }
    if (count == 0)
        return 0;

    VLIBC_CKSUM_ENTRY parsed{};
    const std::string_view name = count >= 3 ? fields[2] : std::string_view();
    bool ok = (count == 3 || count == 5) && ParseDecimal(fields[0], &parsed.crc) &&
              ParseDecimal(fields[1], &parsed.size) && !name.empty() &&
              name.size() <= VLIBC_CKSUM_NAME_MAX && name != "." && name != ".." &&
              name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
    if (ok && count == 5) {
        parsed.hasSample = 1;
        ok = ParseDecimal(fields[3], &parsed.sampleSum) &&
             ParseDecimal(fields[4], &parsed.sampleCount);
    }
    if (!ok)
        return VLIBC_ERR_FAIL(ERR_BAD_FORMAT);
    std::memcpy(parsed.name, name.data(), name.size());
    parsed.name[name.size()] = '\0';
    *entry = parsed;
    return 1;
}
