// VLIBCFileGetSection, VLIBCFileGetSectionValue: the pairs of one section of a settings file.
#include "log.h"
#include "settings_line.h"
#include "settings_reader.h"

#include <vlibc/error.h>
#include <vlibc/file.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>

using namespace vlibc::settings;

extern "C" int VLIBCFileGetSection(const char *path, const char *section, VLIBSZHASH **pHash) {
    if (path == nullptr || section == nullptr || pHash == nullptr || *pHash == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return -1;
    }
    LineReader reader(path);
    if (!reader.IsOpen()) {
        VLIBC_ERR_SET(ERR_OPEN_FAILED);
        return -1;
    }
    try {
        std::string key, value;
        std::string_view line;
        bool inside = false;
        while (reader.Next(line)) {
            if (!inside) {
                inside = IsSectionLine(line) && MatchSection(line, section);
                continue;
            }
            // Only the first header of that name is read.
            if (!line.empty() && line[0] == '[')
                break;
            // Comment marks mean nothing inside the section: "#k=v" is stored under "#k".
            auto pair = SplitPair(line);
            if (!pair)
                continue;
            key.assign(pair->key);
            value.assign(pair->value);
            if (VLIBCSzHashSetValue(pHash, key.c_str(), value.c_str()) < 0)
                return -1;
        }
    } catch (const std::bad_alloc &) {
        VLIBC_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (reader.Failed()) {
        VLIBC_ERR_SET(ERR_READ_FAILED);
        return -1;
    }
    return (*pHash)->count;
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
