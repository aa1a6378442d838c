// VLIBCFileSetKeys: set and remove many keys of a settings file in one pass.
#include "file_write_internal.h"
#include "settings_line.h"
#include "vlibc_log.h"

#include <vlibc/error.h>
#include <vlibc/file_write.h>
#include <vlibc/hash.h>
#include <vlibc/list.h>
#include <vlibc/owners.hpp>

#include <memory>
#include <new>

using namespace vlibc::settings_write;
namespace settings = vlibc::settings;

namespace {

struct Pass {
    VLIBSZHASH *setHash;
    VLIBSZHASH *removeHash;
    Form form;
    TempFile &tmp;
    int changes = 0;
};

// One line of the old file: dropped when its key is to be removed, replaced by the new line of
// its key when that is to be set (once: the key then leaves the set hash), else kept as it is.
// False on failure, with the error recorded and the key (if any) in *failedKey.
bool LineKeyMoveHash2File(Pass &pass, std::string_view raw, std::string_view text,
                          std::string *failedKey) {
    std::string_view copy = settings::TrimSpace(text);
    std::optional<settings::FirstPiece> piece;
    if (copy.empty() || (copy[0] != ';' && copy[0] != '#'))
        piece = settings::SplitFirstPiece(copy, "=");
    if (!piece || !piece->separated) {
        if (pass.tmp.Write(raw))
            return true;
        return VLIBC_ERR_FAIL_AS(ERR_WRITE_FAILED, false);
    }
    const std::string key(settings::TrimSpace(piece->piece));
    *failedKey = key;
    if (pass.removeHash != nullptr &&
        VLIBCSzHashGetValue(pass.removeHash, key.c_str()) != nullptr) {
        if (VLIBCSzHashRemoveKey(pass.removeHash, key.c_str()) == nullptr) {
            VLIBC_LOG_ERR("VLIBCSzHashRemoveKey() szKey=%s", key.c_str());
            return false;
        }
        ++pass.changes;
        return true;
    }
    if (const char *value = VLIBCSzHashGetValue(pass.setHash, key.c_str())) {
        if (!pass.tmp.Write(FormatLine(pass.form, key, value)))
            return VLIBC_ERR_FAIL_AS(ERR_WRITE_FAILED, false);
        if (VLIBCSzHashRemoveKey(pass.setHash, key.c_str()) == nullptr) {
            VLIBC_LOG_ERR("VLIBCSzHashRemoveKey() szKey=%s", key.c_str());
            return false;
        }
        ++pass.changes;
        return true;
    }
    if (pass.tmp.Write(raw))
        return true;
    return VLIBC_ERR_FAIL_AS(ERR_WRITE_FAILED, false);
}

// The keys the file did not hold, in the hash's slot order.
bool AppendRemaining(Pass &pass) {
    vlibc::SzListPtr keys(VLIBCSzListAlloc(1024));
    if (!keys)
        return VLIBC_ERR_FAIL_AS(ERR_OUT_OF_MEMORY, false);
    int n = VLIBCSzHashEnumKey(pass.setHash, vlibc::InOut(keys));
    if (n < 0) {
        VLIBC_LOG_ERR("VLIBCSzHashEnumKey() failed!");
        return false;
    }
    for (int i = 0; i < keys->count; ++i) {
        const char *key = VLIBCSzListGet(keys.get(), i);
        if (key == nullptr || *key == '\0')
            continue;
        const char *value = VLIBCSzHashGetValue(pass.setHash, key);
        if (value == nullptr)
            continue;
        if ((pass.tmp.NeedsNewline() && !pass.tmp.Write("\n")) ||
            !pass.tmp.Write(FormatLine(pass.form, key, value)))
            return VLIBC_ERR_FAIL_AS(ERR_WRITE_FAILED, false);
        ++pass.changes;
    }
    return true;
}

int SetKeys(const char *path, VLIBSZHASH *setHash, VLIBSZHASH *removeHash, const char *format) {
    Source src;
    bool missing = false;
    if (int err = src.Open(path, &missing); err != 0)
        return VLIBC_ERR_FAIL(err);
    TempFile tmp(path);
    if (int err = tmp.Create(); err != 0)
        return VLIBC_ERR_FAIL(err);
    Pass pass{setHash, removeHash, *FormOf(format), tmp};
    if (!missing) {
        std::string_view raw;
        std::string key;
        while (src.Next(raw)) {
            key.clear();
            if (!LineKeyMoveHash2File(pass, raw, src.Text(), &key)) {
                // The key only: the line's value may be a secret.
                VLIBC_LOG_ERR("VLIBILineKeyMoveHash2File() failed! szKey=%s, szFormat=%s",
                              key.c_str(), format != nullptr ? format : VLIBC_FILE_FORMAT_PLAIN);
                return -1;
            }
        }
        if (src.Failed())
            return VLIBC_ERR_FAIL(ERR_WRITE_FAILED);
    }
    if (!AppendRemaining(pass))
        return -1;

    // A new file belongs to the caller's real user and group.
    uid_t uid = missing ? getuid() : src.Stat().st_uid;
    gid_t gid = missing ? getgid() : src.Stat().st_gid;
    mode_t mode = missing ? 0644 : src.Stat().st_mode;
    int err = tmp.Commit(uid, gid, mode);
    if (err == ERR_RENAME_FAILED)
        VLIBC_LOG_ERR("file set keys rename fail %d [%m]", errno);
    if (err != 0)
        return VLIBC_ERR_FAIL(err);
    return pass.changes;
}

} // namespace

extern "C" int VLIBCFileSetKeys(const char *path, VLIBSZHASH *setHash, VLIBSZHASH *removeHash,
                                const char *format) {
    if (path == nullptr || setHash == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    if (VLIBCFileCheckFormat(format) == 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    // No value may add lines to the file (nor a key read back as another).
    if (!IsWritableHash(setHash))
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    try {
        return SetKeys(path, setHash, removeHash, format);
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
}
