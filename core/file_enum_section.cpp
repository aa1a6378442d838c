// VLIBCFileEnumSection and the section-header tests.
#include "settings_line.h"
#include "settings_reader.h"

#include <vlibc/error.h>
#include <vlibc/file.h>

#include <cstring>
#include <string>

using namespace vlibc::settings;

namespace {
// The header text; a length of 0 or less is an empty line, never read around.
std::string_view LineOf(const char *line, int length) {
    return length > 0 ? std::string_view(line, size_t(length)) : std::string_view();
}
} // namespace

extern "C" int VLIBCFileIsSectionLine(const char *line, int length) {
    if (line == nullptr)
        return 0;
    return IsSectionLine(LineOf(line, length)) ? 1 : 0;
}

extern "C" int VLIBCFileSectionNameGet(const char *line, int length, char *buffer, int size) {
    if (line == nullptr || buffer == nullptr)
        return 0;
    auto name = SectionName(LineOf(line, length));
    if (!name || (long long)name->size() >= size)
        return 0;
    memcpy(buffer, name->data(), name->size());
    buffer[name->size()] = '\0';
    return 1;
}

extern "C" int VLIBCFileMatchSection(const char *line, int length, const char *section) {
    if (line == nullptr || section == nullptr)
        return -1;
    return MatchSection(LineOf(line, length), section) ? 1 : 0;
}

extern "C" int VLIBCFileEnumSection(const char *path, VLIBSZLIST **pList) {
    if (path == nullptr || pList == nullptr || *pList == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    std::string name;
    const int rc = ForEachLine(path, VLIBC_SETTINGS_SITE, [&](std::string_view line) {
        if (!IsSectionLine(line))
            return Step::Next;
        // Headers are read through a 1024-byte buffer: a longer one ends the listing.
        if (line.size() >= 1024)
            return Step::Fail;
        std::string_view trimmed = TrimSpace(line);
        const size_t open = trimmed.find('[');
        const size_t close = trimmed.rfind(']');
        if (open == std::string_view::npos || close == std::string_view::npos || close <= open)
            return Step::Next;
        name.assign(trimmed.substr(open + 1, close - open - 1));
        return VLIBCSzListPush(pList, name.c_str()) < 0 ? Step::Fail : Step::Next;
    });
    return rc < 0 ? -1 : (*pList)->count;
}
