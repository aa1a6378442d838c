// Helpers shared by the disk functions of this library.
#pragma once

#include <stdio.h>
#include <string>

namespace velshw {

// The device name of a "/dev/..." path (at most size - 1 characters, as "/dev/%s" reads it into
// a buffer of that size). False for a path not under "/dev/", an empty name, or a name that
// would leave the directory it is joined to ("/" inside, "." or "..").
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

} // namespace velshw
