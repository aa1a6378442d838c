// The questions the updater asks of a name before it acts on it.
#pragma once

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace updt {

// The name leads to a file (links followed), as access(F_OK) tells: for files that are read or
// run.
inline bool Exists(const char *path) {
    return access(path, F_OK) == 0;
}
inline bool Exists(const std::string &path) {
    return Exists(path.c_str());
}

// The name leads to a regular file (links followed): for files whose presence is a setting.
inline bool LeadsToRegularFile(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The directory entry itself is a regular file (a link is not one): for a file another
// process drops in a shared directory, which is only read once it is there.
inline bool RegularFileEntry(const char *path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The mode is a regular file's that its owner may read: for an update's version record.
inline bool OwnerReadableRegularFile(const struct stat &st) {
    return S_ISREG(st.st_mode) && (st.st_mode & S_IRUSR) != 0;
}

// The directory entry itself is there, a dangling link too: for names that are removed or
// replaced.
inline bool EntryExists(const char *path) {
    struct stat st;
    return lstat(path, &st) == 0;
}
inline bool EntryExists(const std::string &path) {
    return EntryExists(path.c_str());
}

// Takes the entry at path away without following it (a link, a FIFO, a file, an empty
// directory): for names in /tmp where another user may have put something first. True when
// nothing is there now.
inline bool RemoveEntry(const char *path) {
    if (unlink(path) == 0 || errno == ENOENT)
        return true;
    return errno == EISDIR && rmdir(path) == 0;
}

} // namespace updt
