// Running a program by path with an argument vector and its standard output on a descriptor:
// the shell's "tool args > file" and "tool args >> file" without a shell parsing the names.
#pragma once

#include <initializer_list>

namespace updt {

// Runs path with {path, args...}, standard output on outFd (the caller opened it for writing
// or appending), standard input and errors on "/dev/null". The exit status 0..255 (255 when
// the program could not be run), or -1 when it could not be started or died by a signal.
int ExecToFd(int outFd, const char *path, std::initializer_list<const char *> args);

// Opens a work file in a world-writable directory for writing, replacing what was there: the old
// entry is removed and a fresh file created without following links, so a planted link or file
// never receives the output. The descriptor (close-on-exec), or -1 with errno set.
int OpenFreshFile(const char *path);

} // namespace updt
