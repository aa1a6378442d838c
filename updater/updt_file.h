// The questions the updater asks of a name before it acts on it.
#pragma once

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
inline bool RegularFile(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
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

} // namespace updt
