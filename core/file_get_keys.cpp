// VLIBCFileGetKeys: many keys of a settings file in one pass.
#include "settings_line.h"
#include "settings_reader.h"
#include "vlibc_log.h"

#include <vlibc/error.h>
#include <vlibc/file.h>

#include <memory>
#include <string>

using namespace vlibc::settings;

namespace {
struct ListFree {
    void operator()(VLIBSZLIST *list) const { VLIBCSzListFree(list); }
};
using ListPtr = std::unique_ptr<VLIBSZLIST, ListFree>;
} // namespace

extern "C" int VLIBCFileGetKeys(const char *path, const VLIBSZLIST *keys, VLIBSZHASH **pHash,
                                const char *separators) {
    if (path == nullptr || pHash == nullptr || *pHash == nullptr || separators == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return -1;
    }
    ListPtr wanted(VLIBCSzListAlloc(512));
    if (!wanted) {
        VLIBC_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (keys != nullptr) {
        VLIBSZLIST *raw = wanted.release();
        VLIBSZLIST *merged = VLIBCSzListOr(&raw, keys, 0);
        wanted.reset(raw);
        if (merged == nullptr) {
            VLIBC_LOG_ERR("VLIBCSzListOr() failed!! velserr=[0x%04X]", VLIBCErrGet());
            return -1;
        }
    }
    const bool all = wanted->count == 0;
    std::string key, value;
    const int rc = ForEachLine(path, VLIBC_SETTINGS_SITE, [&](std::string_view line) {
        if (IsCommentLine(line))
            return Step::Next;
        auto piece = SplitFirstPiece(line, separators);
        if (!piece || !piece->separated)
            return Step::Next;
        key.assign(TrimSpace(piece->piece));
        if (!all) {
            const int at = VLIBCSzListFind(wanted.get(), key.c_str());
            if (at < 0)
                return Step::Next;
            VLIBCSzListRemove(wanted.get(), at);
        }
        value.assign(TrimSpace(piece->rest));
        if (VLIBCSzHashSetValue(pHash, key.c_str(), value.c_str()) < 0)
            return Step::Fail;
        // Once every wanted key is found, the rest of the file is not read.
        return (all || wanted->count > 0) ? Step::Next : Step::Stop;
    });
    return rc < 0 ? -1 : (*pHash)->count;
}
