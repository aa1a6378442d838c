// VLIBCFileLineMatch: does a pattern occur in a line (anywhere, at its start, at its end).
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/str.h>

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace {
// The upper-cased text, sized from the conversion's own length: upper-casing may grow a string
// ("ß" becomes "SS"), and a copy cut to the original size would come back empty.
std::optional<std::string> Upper(const char *s) {
    const int n = VLIBCUnicodeUTF8StrUpper(s, nullptr, 0);
    if (n < 0)
        return std::nullopt;
    std::string out(size_t(n) + 1, '\0');
    if (VLIBCUnicodeUTF8StrUpper(s, out.data(), n + 1) != n)
        return std::nullopt;
    out.resize(size_t(n));
    return out;
}
} // namespace

extern "C" int VLIBCFileLineMatch(const char *line, const char *pattern, int flags) {
    if (line == nullptr || pattern == nullptr || flags < 0)
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, 0);
    if (line[0] == ';' || line[0] == '#')
        return 0;
    try {
        std::string l = line, p = pattern;
        if (flags & FILE_MATCH_CASE) {
            auto ul = Upper(line), up = Upper(pattern);
            if (!ul || !up)
                return 0;
            l = std::move(*ul);
            p = std::move(*up);
        }
        std::string_view sl = l, sp = p;
        if (flags & FILE_MATCH_PREFIX)
            return sl.starts_with(sp) ? 1 : 0;
        if (flags & FILE_MATCH_SUFFIX) {
            const size_t nl = sl.rfind('\n');
            if (nl != std::string_view::npos)
                sl = sl.substr(0, nl);
            return sl.ends_with(sp) ? 1 : 0;
        }
        return sl.find(sp) != std::string_view::npos ? 1 : 0;
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL_AS(ERR_OUT_OF_MEMORY, 0);
    }
}
