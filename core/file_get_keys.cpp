// VLIBCFileGetKeys: many keys of a settings file in one pass.
#include "log.h"
#include "settings_line.h"
#include "settings_reader.h"

#include <vlibc/error.h>
#include <vlibc/file.h>

#include <memory>
#include <new>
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
    LineReader reader(path);
    if (!reader.IsOpen()) {
        VLIBC_ERR_SET(ERR_OPEN_FAILED);
        return -1;
    }
    try {
        std::string key, value;
        std::string_view line;
        while ((all || wanted->count > 0) && reader.Next(line)) {
            if (IsCommentLine(line))
                continue;
            auto piece = SplitFirstPiece(line, separators);
            if (!piece || !piece->separated)
                continue;
            key.assign(TrimSpace(piece->piece));
            if (!all) {
                const int at = VLIBCSzListFind(wanted.get(), key.c_str());
                if (at < 0)
                    continue;
                VLIBCSzListRemove(wanted.get(), at);
            }
            value.assign(TrimSpace(piece->rest));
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
