// HAFilePopFirstLine: takes the first line out of a queue file.
#include <velsha/ha.h>

#include <vlibc/error.h>
#include <vlibc/file_replace.h>
#include <vlibc/owners.hpp>

#define HA_SOURCE "ha.cc"
#include "velsha_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int HAFilePopFirstLine(char *buffer, int size, const char *path) {
    if (buffer == nullptr || size <= 0 || path == nullptr) {
        HA_LOG_EINVAL();
        return -1;
    }
    vlibc::UniqueFile in(fopen(path, "re"));
    if (!in)
        return -1;
    struct stat st;
    vlibc::FileReplacement temp;
    if (fstat(fileno(in.get()), &st) != 0 || strlen(path) + sizeof ".XXXXXX" > 4096 ||
        temp.CreateUnique(path) != 0)
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    // The queue keeps its mode and owner: the new file is created root's only.
    fchmod(temp.fd(), st.st_mode & 07777);
    if (fchown(temp.fd(), st.st_uid, st.st_gid) != 0) {
        // Left as root's: the mode above still applies.
    }
    vlibc::FreePtr<char> line;
    size_t cap = 0;
    ssize_t n = getline(vlibc::InOut(line), &cap, in.get());
    if (n >= 0)
        snprintf(buffer, size_t(size), "%s", line.get());
    bool written = true;
    while (written && (n = getline(vlibc::InOut(line), &cap, in.get())) >= 0)
        written = temp.Write(line.get(), size_t(n)) == 0;
    const bool readFailed = ferror(in.get()) != 0;
    line.reset();
    in.reset();
    if (!written || readFailed)
        return VLIBC_ERR_FAIL(ERR_WRITE_FAILED);
    if (int code = temp.Commit(); code != 0)
        return VLIBC_ERR_FAIL(code);
    return 0;
}
