// VELSDriveAttributeDbModelGet: the drive attribute database's entry for a disk's model, read
// from a working copy in /tmp that is made from the installed file on first use.
#include <velshw/disk.h>
#include <velshw/disk_cache.h>
#include <velshw/drive_bundle.h>
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/owners.hpp>
#include <vlibc/str.h>
#include <vlibc/trusted_file.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "velshw_drive_bundle_internal.h"
#include "velshw_errors.h"
#include "velshw_json.h"
#include "velshw_log.h"
#include "velshw_paths.h"

namespace velshw {

namespace {

// The working copy lives in world-writable /tmp: it is read without following a link and only
// when root wrote it; anything else there is passed over and replaced.
enum class Copy { Trusted, Absent };

Copy OpenWorkingCopy(vlibc::UniqueFd &fd) {
    fd = vlibc::TrustedFileOpen(VELSHW_PATH_DRIVE_ATTR_DB_TMP);
    if (fd)
        return Copy::Trusted;
    const int err = errno;
    struct stat st;
    if (err == ELOOP)
        VELSHW_LOG_ERR("%s is a link, not trusted", VELSHW_PATH_DRIVE_ATTR_DB_TMP);
    // Only which message: the refusal itself was made on the descriptor.
    else if (err == EPERM && lstat(VELSHW_PATH_DRIVE_ATTR_DB_TMP, &st) == 0 &&
             S_ISREG(st.st_mode) && st.st_uid != 0)
        VELSHW_LOG_ERR("%s is not owned by root, not trusted", VELSHW_PATH_DRIVE_ATTR_DB_TMP);
    return Copy::Absent;
}

// Through a fresh name (O_EXCL) and a rename, so that no link planted in /tmp is followed and
// no reader sees half a file.
bool WriteWorkingCopy(json_object *db) {
    std::string tmp = std::string(VELSHW_PATH_DRIVE_ATTR_DB_TMP) + ".XXXXXX";
    vlibc::UniqueFd fd(mkostemp(tmp.data(), O_CLOEXEC));
    if (!fd)
        return false;
    bool ok = fchmod(fd.get(), 0644) == 0 &&
              json_object_to_fd(fd.get(), db, JSON_C_TO_STRING_PLAIN) == 0 && fsync(fd.get()) == 0;
    ok = fd.Close() == 0 && ok;
    ok = ok && rename(tmp.c_str(), VELSHW_PATH_DRIVE_ATTR_DB_TMP) == 0;
    if (!ok)
        unlink(tmp.c_str());
    return ok;
}

} // namespace

json_object *DriveAttributeDbLoad() {
    vlibc::UniqueFd fd;
    json_object *db = nullptr;
    if (OpenWorkingCopy(fd) == Copy::Trusted) {
        db = JsonLoadFd(fd.get());
    } else if (VLIBCFileExist(VELSHW_PATH_DRIVE_ATTR_DB)) {
        db = JsonLoadFile(VELSHW_PATH_DRIVE_ATTR_DB);
        if (db != nullptr && json_object_is_type(db, json_type_object) && !WriteWorkingCopy(db))
            VELSHW_LOG_ERR("Failed to write db to %s", VELSHW_PATH_DRIVE_ATTR_DB_TMP);
    } else {
        VLIBC_ERR_SET(ERR_VELSHW_NOT_EXIST);
        VELSHW_LOG_ERR("%s not exits in cache and disk", VELSHW_NAME_DRIVE_ATTR_DB);
        return nullptr;
    }
    if (db == nullptr || !json_object_is_type(db, json_type_object)) {
        json_object_put(db);
        VLIBC_ERR_SET(ERR_OPEN_FAILED);
        VELSHW_LOG_ERR("Failed to load DB %s", VELSHW_PATH_DRIVE_ATTR_DB_TMP);
        return nullptr;
    }
    return db;
}

json_object *DriveAttributeDbModelLookup(json_object *db, const char *model) {
    json_object *entry = nullptr;
    if (db == nullptr || model == nullptr || !json_object_object_get_ex(db, model, &entry)) {
        VLIBC_ERR_SET(ERR_KEY_NOT_FOUND);
        return nullptr;
    }
    // A listed model whose entry is not an object is a broken database, not an unknown model.
    if (!json_object_is_type(entry, json_type_object)) {
        VLIBC_ERR_SET(ERR_BAD_FORMAT);
        return nullptr;
    }
    return json_object_get(entry);
}

} // namespace velshw

extern "C" json_object *VELSDriveAttributeDbModelGet(const char *szDevPath) {
    if (szDevPath == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return nullptr;
    }
    char model[64] = "";
    int r = VELSDiskAttrStrFromCacheGet(szDevPath, DISK_CACHE_MODEL, model, sizeof(model));
    if (r < 0) {
        VELSHW_LOG_ERR("Failed to get model name for %s from cache", szDevPath);
        return nullptr;
    }
    if (r == 1 && VELSDiskModelGet(szDevPath, model, sizeof(model)) != 0) {
        VELSHW_LOG_ERR("Failed to get model name for %s", szDevPath);
        return nullptr;
    }
    if (VLIBCStrTrim(model, nullptr, nullptr) < 0) {
        VELSHW_LOG_ERR("Trim space error %s", model);
        return nullptr;
    }
    velshw::JsonPtr db(velshw::DriveAttributeDbLoad());
    if (!db)
        return nullptr;
    return velshw::DriveAttributeDbModelLookup(db.get(), model);
}
