// velshw::UnderRoot: a fixed kernel path under the root a reader was given.
#include <cstring>

#include "velshw_under_root.h"

namespace velshw {

std::string UnderRoot(const char *root, const std::string &path) {
    if (root == nullptr || strcmp(root, "/") == 0)
        return path;
    return root + path;
}

} // namespace velshw
