// Helpers shared by the disk functions of this library.
#pragma once

#include <stdio.h>
#include <string>
#include <vector>

namespace velshw {

// The device name of a "/dev/..." path (at most size - 1 characters, as "/dev/%s" reads it into
// a buffer of that size). False for a path not under "/dev/", an empty name, a longer name (cut,
// it would be another disk's), or a name that would leave the directory it is joined to ("/"
// inside, "." or "..").
bool DevNameFromPath(const char *szPath, char *szName, size_t size);

// Opens a file that the program trusts for reading: without following a link, and only when it
// is a regular file owned by root. Null with errno set (ENOENT missing, ELOOP a link, EPERM
// not trusted).
FILE *TrustedFileOpen(const char *szPath);

// The first line of a kernel file, without its line end, into line (cut to size - 1). 0 with
// the line, -1 when it cannot be opened or read (errno kept).
int FirstLineRead(const char *szPath, char *line, size_t size);

// The last path component of szDisk ("/dev/sda" -> "sda").
const char *LastComponent(const char *szDisk);

// The beginning of an attribute file as a decimal number in [lo, hi] (what "%d" and "%lld" read,
// without the undefined result of a value out of range). False when there is none.
bool CacheNumberParse(const char *text, long long lo, long long hi, long long *value);

// The names of an expansion unit's "/dev/sda,/dev/sdb" list, each at most 15 letters; reading
// stops at the first item that is not "/dev/" and letters ended by a comma or the list's end.
std::vector<std::string> EunitDeviceListParse(const char *list);

} // namespace velshw
