// VELSDiskActionVersionMatch: build-number ranges of a disk-action entry.
#include <velshw/disk_action.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool InRange(const std::string &item, unsigned build, bool last) {
    int low = 0, high = 0;
    char c = 0;
    if (sscanf(item.c_str(), "%d-%d", &low, &high) == 2)
        return static_cast<unsigned>(low) <= build && build <= static_cast<unsigned>(high);
    // An open range counts only in the last place.
    if (last && sscanf(item.c_str(), "%d-%c", &low, &c) == 2 && c == '$')
        return build >= static_cast<unsigned>(low);
    return false;
}

} // namespace

extern "C" int VELSDiskActionVersionMatch(const char *szVersion, int build) {
    if (szVersion == nullptr)
        return 0;
    std::string text = szVersion;
    unsigned b = static_cast<unsigned>(build);
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        bool last = comma == std::string::npos;
        if (InRange(text.substr(start, last ? std::string::npos : comma - start), b, last))
            return 1;
        if (last)
            return 0;
        start = comma + 1;
    }
}
