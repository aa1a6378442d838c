// Readers of the kernel's fixed files (/sys, /proc) in several parts of the library take the
// root they read under from the caller: the public functions pass the real root "/", tests a
// directory of their own, so that fabricated kernel trees need no sandbox.
#pragma once

#include <string>

namespace velshw {

// `path` under `root`; the real root "/" leaves it as it is, so messages name the real path.
std::string UnderRoot(const char *root, const std::string &path);

} // namespace velshw
