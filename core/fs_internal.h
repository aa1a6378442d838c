// Pieces of the file-system queries shared between their source files and tested on their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vlibc::fs {

// One line of the mount table.
struct MountLine {
    std::string device;
    std::string dir;
    std::string type;
    std::string options;
};

// Calls visit for every line of the mount table at path, in file order; visit returns false to
// stop. Returns false when the table cannot be opened (errno set).
bool ForEachMount(const char *path, const std::function<bool(const MountLine &)> &visit);

// FS_STATE_RO when the options begin with "ro" or hold "corrupt", else FS_STATE_RW.
int StateFromOptions(const std::string &options);

// The type code of a mount from its type string, then its statfs magic; -1 when neither is
// known.
int TypeCode(const std::string &type, uint64_t magic);

} // namespace vlibc::fs
