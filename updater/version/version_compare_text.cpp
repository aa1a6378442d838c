// Comparison of dotted version texts such as "6.2.1" or "7.0.rc".
#include <updt/version.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The fields of a version text cut to 31 characters; empty fields are skipped.
std::vector<std::string_view> Fields(const std::array<char, 32> &buf) {
    std::vector<std::string_view> out;
    std::string_view s(buf.data());
    size_t pos = 0;
    while (pos < s.size()) {
        size_t dot = s.find('.', pos);
        if (dot == std::string_view::npos)
            dot = s.size();
        if (dot > pos)
            out.push_back(s.substr(pos, dot - pos));
        pos = dot + 1;
    }
    return out;
}

long FieldValue(std::string_view f) {
    char text[32] = {};
    memcpy(text, f.data(), f.size());
    long v = strtol(text, nullptr, 10);
    if (v != 0)
        return v;
    if (f == "alpha")
        return -30;
    if (f == "beta")
        return -20;
    if (f == "rc")
        return -10;
    return 0;
}

} // namespace

extern "C" int UPDTCompareVersionText(const char *szA, const char *szB) {
    if (szA == nullptr || szB == nullptr)
        return 0;
    if (*szA == '\0' && *szB != '\0')
        return -1;
    if (*szA != '\0' && *szB == '\0')
        return 1;
    std::array<char, 32> a{}, b{};
    strncpy(a.data(), szA, a.size() - 1);
    strncpy(b.data(), szB, b.size() - 1);
    try {
        std::vector<std::string_view> fa = Fields(a), fb = Fields(b);
        for (size_t i = 0;; ++i) {
            if (i >= fa.size())
                return i >= fb.size() ? 0 : -1;
            if (i >= fb.size())
                return 1;
            long va = FieldValue(fa[i]), vb = FieldValue(fb[i]);
            if (va != vb)
                return va > vb ? 1 : -1;
        }
    } catch (const std::bad_alloc &) {
        return 0;
    }
}
