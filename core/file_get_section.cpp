// VLIBCFileGetSection, VLIBCFileGetSectionValue: the pairs of one section of a settings file.
#include "settings_line.h"
#include "settings_reader.h"
#include "vlibc_log.h"

#include <vlibc/error.h>
#include <vlibc/file.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace vlibc::settings;

extern "C" int VLIBCFileGetSection(const char *path, const char *section, VLIBSZHASH **pHash) {
    if (path == nullptr || section == nullptr || pHash == nullptr || *pHash == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return -1;
    }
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

namespace {
struct HashFree {
    void operator()(VLIBSZHASH *hash) const { VLIBCSzHashFree(hash); }
};
} // namespace

#define SECTION_VALUE_CHECK(cond)                                                                  \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            VLIBC_LOG_ERR("Invaild Argument (%s)=[%d]\n", #cond, 0);                               \
            VLIBC_ERR_SET(ERR_BAD_PARAMETERS);                                                     \
            return -1;                                                                             \
        }                                                                                          \
    } while (0)

extern "C" int VLIBCFileGetSectionValue(const char *szFile, const char *szSection,
                                        const char *szKey, char *szValue, int cbValue) {
    SECTION_VALUE_CHECK(((void *)0) != szFile);
    SECTION_VALUE_CHECK(((void *)0) != szSection);
    SECTION_VALUE_CHECK(((void *)0) != szKey);
    SECTION_VALUE_CHECK(((void *)0) != szValue);
    SECTION_VALUE_CHECK(0 < cbValue);
    VLIBSZHASH *raw = VLIBCHashAlloc(1024);
    if (raw == nullptr)
        return -1;
    const int n = VLIBCFileGetSection(szFile, szSection, &raw);
    std::unique_ptr<VLIBSZHASH, HashFree> hash(raw);
    if (n <= 0) {
        VLIBC_ERR_SET(ERR_SECTION_NOT_FOUND);
        return -1;
    }
    const char *value = VLIBCSzHashGetValue(hash.get(), szKey);
    if (value == nullptr) {
        VLIBC_ERR_SET(ERR_KEY_NOT_FOUND);
        return -1;
    }
    snprintf(szValue, size_t(cbValue), "%s", value);
    return 0;
}
