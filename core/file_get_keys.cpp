// VLIBCFileGetKeys: many keys of a settings file in one pass.
#include "list_internal.h"
#include "settings_line.h"
#include "settings_reader.h"

#include <vlibc/error.h>
#include <vlibc/file.h>

#include <string>
#include <string_view>
#include <unordered_map>

using namespace vlibc::settings;

extern "C" int VLIBCFileGetKeys(const char *path, const VLIBSZLIST *keys, VLIBSZHASH **pHash,
                                const char *separators) {
    if (path == nullptr || pHash == nullptr || *pHash == nullptr || separators == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    // Each wanted key with the number of times the list names it: a line of such a key takes
    // one of them, and once none is left the rest of the file is not read.
    std::unordered_map<std::string_view, int> wanted;
    int left = 0;
    const int ok = NoThrow(VLIBC_SETTINGS_SITE, [&] {
        for (int32_t i = 0; keys != nullptr && i < keys->count; ++i) {
            if (vlibc::list::IsGap(keys, keys->entries[i]))
                continue;
            ++wanted[keys->entries[i]];
            ++left;
        }
        return 0;
    });
    if (ok < 0)
        return -1;
    const bool all = left == 0;
    std::string key, value;
    const int rc = ForEachLine(path, VLIBC_SETTINGS_SITE, [&](std::string_view line) {
        if (IsCommentLine(line))
            return Step::Next;
        auto piece = SplitFirstPiece(line, separators);
        if (!piece || !piece->separated)
            return Step::Next;
        const std::string_view k = TrimSpace(piece->piece);
        if (!all) {
            auto it = wanted.find(k);
            if (it == wanted.end() || it->second == 0)
                return Step::Next;
            --it->second;
            --left;
        }
        key.assign(k);
        value.assign(TrimSpace(piece->rest));
        if (VLIBCSzHashSetValue(pHash, key.c_str(), value.c_str()) < 0)
            return Step::Fail;
        return (all || left > 0) ? Step::Next : Step::Stop;
    });
    return rc < 0 ? -1 : (*pHash)->count;
}
