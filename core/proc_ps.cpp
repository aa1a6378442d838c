// Looking for running processes by a text in their command line.
#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/list.h>
#include <vlibc/proc_query.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vlibc/owners.hpp>

#include "proc_internal.h"
#include "vlibc_log.h"
#include "vlibc_paths.h"

namespace {

enum class Found { Yes, No, OpenFailed, ReadFailed };

// Up to 256 bytes of a /proc file as one line (the NULs between arguments read as blanks),
// searched for pattern.
Found FileContains(bool cmdline, int pid, const char *pattern) {
    char path[64];
    auto upid = static_cast<unsigned>(pid);
    if (cmdline)
        snprintf(path, sizeof path, VLIBC_PATH_PROC_CMDLINE_FMT, upid);
    else
        snprintf(path, sizeof path, VLIBC_PATH_PROC_STAT_FMT, upid);
    vlibc::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd)
        return Found::OpenFailed;
    char buf[256] = {};
    ssize_t n;
    do {
        n = read(fd.get(), buf, sizeof buf - 1);
    } while (n < 0 && errno == EINTR);
    fd.reset();
    if (n < 0)
        return Found::ReadFailed;
    return vlibc::proc::ProcTextContains(buf, size_t(n), pattern) ? Found::Yes : Found::No;
}

} // namespace

bool vlibc::proc::ProcTextContains(char *buf, size_t n, const char *pattern) {
    for (size_t i = 0; i + 1 < n; ++i) {
        if (buf[i] == '\0')
            buf[i] = ' ';
    }
    buf[n] = '\0';
    return strstr(buf, pattern) != nullptr;
}

extern "C" int VLIBCProcCmdlineMatch(int pid, const char *pattern) {
    if (pattern == nullptr)
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, 0);
    Found f = FileContains(true, pid, pattern);
    if (f == Found::No)
        f = FileContains(false, pid, pattern);
    switch (f) {
    case Found::Yes:
        return 1;
    case Found::OpenFailed:
        VLIBC_ERR_SET(ERR_OPEN_FAILED);
        return 0;
    case Found::ReadFailed:
        VLIBC_ERR_SET(ERR_READ_FAILED);
        return 0;
    case Found::No:
        break;
    }
    return 0;
}

extern "C" int VLIBCProcIsOnHost(int pid) {
    char path[64];
    snprintf(path, sizeof path, VLIBC_PATH_PROC_CGROUP_FMT, pid);
    vlibc::UniqueFile f(fopen(path, "re"));
    if (!f)
        return 0;
    char *line = nullptr;
    size_t cap = 0;
    ssize_t n = getline(&line, &cap, f.get());
    vlibc::FreePtr<char> owner(line);
    if (n <= 0)
        return 0;
    return strstr(line, "docker") == nullptr ? 1 : 0;
}

extern "C" int VLIBCProcPs(const char *pattern, int *pids, int max) {
    if (pattern == nullptr || (pids != nullptr && max <= 0)) {
        VLIBC_LOG_ERR("Bad parameters");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    vlibc::SzListPtr owner(VLIBCSzListAlloc(4096));
    if (!owner) {
        VLIBC_LOG_ERR("Fail to allocate list");
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
    // The listing may move the list to a larger block: the owner takes whatever it points to.
    const int listed =
        VLIBCFileEnumDir(VLIBC_PATH_PROC, nullptr, vlibc::InOut(owner), FILE_ENUM_DIR);
    if (listed < 0) {
        VLIBC_LOG_ERR("Fail to enum /proc");
        return -1;
    }
    bool onHost = VLIBCProcIsOnHost(1) == 1;
    int found = 0;
    for (int i = 0; i < owner->count; ++i) {
        char name[8] = {};
        strncpy(name, VLIBCSzListGet(owner.get(), i), sizeof name - 1);
        errno = 0;
        long pid = strtol(name, nullptr, 10);
        if (pid == 0 || errno == ERANGE || errno == EINVAL)
            continue;
        int p = static_cast<int>(pid);
        if (!VLIBCProcCmdlineMatch(p, pattern))
            continue;
        if (onHost && VLIBCProcIsOnHost(p) != 1)
            continue;
        if (pids == nullptr)
            return 1;
        pids[found++] = p;
        if (found == max)
            break;
    }
    return found;
}

extern "C" int VLIBCProcIsAlive(const char *pattern) {
    if (pattern == nullptr)
        return VLIBC_ERR_FAIL_AS(ERR_BAD_PARAMETERS, 0);
    return VLIBCProcPs(pattern, nullptr, 0) > 0 ? 1 : 0;
}
