// Loading the maker's JSON databases (disk compatibility, drive attributes): one bounded reader
// so that a huge, truncated or malformed file fails the same way everywhere.
#pragma once

#include <json-c/json.h>
#include <vlibc/service.h>

namespace velshw {

// Larger files are refused: the maker's databases are a few hundred kilobytes.
inline constexpr long kJsonMaxBytes = 32L * 1024 * 1024;

// The one owner of a json-c value, declared beside the library's JSON users.
using vlibc::JsonPtr;

// The document in the open descriptor: null when it cannot be read, is larger than
// kJsonMaxBytes, is not one complete JSON value or has anything but blanks after it.
json_object *JsonLoadFd(int fd);
// The same for a path, opened read-only (links followed, as the installed files may be links).
json_object *JsonLoadFile(const char *path);

// Members of the wanted type, or null (a member of another type counts as missing).
json_object *JsonMember(json_object *obj, const char *key, json_type type);

} // namespace velshw
