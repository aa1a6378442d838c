// VLIBCFileGetSection, VLIBCFileGetSectionValue: the pairs of one section of a settings file.
#include "settings_line.h"
#include "settings_reader.h"
#include "vlibc_log.h"

#include <vlibc/error.h>
#include <vlibc/file.h>

#include <cstdio>
#include <optional>
#include <string>

using namespace vlibc::settings;

extern "C" int VLIBCFileGetSection(const char *path, const char *section, VLIBSZHASH **pHash) {
    if (path == nullptr || section == nullptr || pHash == nullptr || *pHash == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    std::string key, value;
    bool inside = false;
    const int rc = ForEachLine(path, VLIBC_SETTINGS_SITE, [&](std::string_view line) {
        if (!inside) {
            inside = IsSectionLine(line) && MatchSection(line, section);
            return Step::Next;
        }
        // Only the first header of that name is read.
        if (!line.empty() && line[0] == '[')
            return Step::Stop;
        // Comment marks mean nothing inside the section: "#k=v" is stored under "#k".
        return StorePair(line, key, value, pHash, VLIBC_SETTINGS_SITE);
    });
    return rc < 0 ? -1 : (*pHash)->count;
}

#define SECTION_VALUE_CHECK(cond)                                                                  \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            VLIBC_LOG_ERR("Invaild Argument (%s)=[%d]\n", #cond, 0);                               \
            return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);                                             \
        }                                                                                          \
    } while (0)

// Reads the section as VLIBCFileGetSection does, keeping only what the answer needs: whether a
// pair was found at all, and the last value given to the key.
extern "C" int VLIBCFileGetSectionValue(const char *szFile, const char *szSection,
                                        const char *szKey, char *szValue, int cbValue) {
    SECTION_VALUE_CHECK(((void *)0) != szFile);
    SECTION_VALUE_CHECK(((void *)0) != szSection);
    SECTION_VALUE_CHECK(((void *)0) != szKey);
    SECTION_VALUE_CHECK(((void *)0) != szValue);
    SECTION_VALUE_CHECK(0 < cbValue);
    const std::string_view key(szKey);
    bool inside = false;
    bool anyPair = false;
    std::optional<std::string> value;
    const int rc = ForEachLine(szFile, VLIBC_SETTINGS_SITE, [&](std::string_view line) {
        if (!inside) {
            inside = IsSectionLine(line) && MatchSection(line, szSection);
            return Step::Next;
        }
        if (!line.empty() && line[0] == '[')
            return Step::Stop;
        auto pair = SplitPair(line);
        if (!pair) {
            VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
            return Step::Next;
        }
        anyPair = true;
        if (pair->key == key)
            value.emplace(pair->value);
        return Step::Next;
    });
    if (rc < 0 || !anyPair)
        return VLIBC_ERR_FAIL(ERR_SECTION_NOT_FOUND);
    if (!value)
        return VLIBC_ERR_FAIL(ERR_KEY_NOT_FOUND);
    snprintf(szValue, size_t(cbValue), "%s", value->c_str());
    return 0;
}
