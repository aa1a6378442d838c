// UPDTCopyFile and UPDTVerifyFile: the chunked copy and the byte-for-byte comparison of two
// files, with their share of progress 'P' (60..100).
#include <updt/extract.h>
#include <updt/progress.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <syslog.h>
#include <unistd.h>

#include <vlibc/log_macros.hpp>
#include <vlibc/owners.hpp>

// The messages of these two name their origin themselves: "updater.c", the line, the operation.
#define COPY_LOG(op, fmt, ...)                                                                     \
    VLIBC_LOG_LINE(LOG_ERR, "%s:%d(%s) ", "updater.c", fmt, (op), __VA_ARGS__)

uint64_t gUPDTBytesHandled = 0;
uint64_t gUPDTBytesToHandle = 0;

namespace {

using vlibc::UniqueFd;

using Buffer = vlibc::FreePtr<unsigned char>;

bool OpenOk(const char *op, const char *path, const UniqueFd &fd) {
    if (fd.get() >= 0)
        return true;
    int e = errno;
    COPY_LOG(op, "open [%s] error: (%d) %s.", path, e, strerror(e));
    return false;
}

Buffer Allocate(const char *op, int64_t size) {
    Buffer b(static_cast<unsigned char *>(malloc(static_cast<size_t>(size))));
    if (!b) {
        int e = errno;
        COPY_LOG(op, "malloc [%zd] fail: (%d) %s.", static_cast<ssize_t>(size), e, strerror(e));
    }
    return b;
}

void AddProgress(size_t count) {
    gUPDTBytesHandled += count;
    // Nothing to scale by before someone sets the total.
    if (gUPDTBytesToHandle > 0)
        UPDTSetProgress('P', static_cast<int>(60 + (gUPDTBytesHandled * 40) / gUPDTBytesToHandle));
}

// Any other size than the expected one is logged. A copy or comparison that ended before the
// expected size did not handle the file it was asked to and fails; a longer file was handled
// whole.
int CheckTotal(const char *op, const char *path, int64_t total, int64_t expected) {
    if (total == expected)
        return 0;
    int e = errno;
    COPY_LOG(op, "read file [%s] only %ld bytes, %ld bytes needed: (%d) %s.", path,
             static_cast<long>(total), static_cast<long>(expected), e, strerror(e));
    return total < expected ? -1 : 0;
}

// Reads fd (the file at path) to its end in chunks of up to size bytes into buf and hands each
// to onChunk(length, offset), which fails the pass by returning false; every chunk counts into
// the progress, and the whole must be of the expected size.
template <class OnChunk>
int EachChunk(const char *op, int fd, const char *path, unsigned char *buf, int64_t size,
              int64_t expected, OnChunk onChunk) {
    int64_t total = 0;
    for (;;) {
        errno = 0;
        ssize_t n = read(fd, buf, static_cast<size_t>(size));
        if (n == 0 && errno == 0)
            break;
        if (n < 0 || errno != 0) {
            int e = errno;
            COPY_LOG(op, "read file [%s] error: (%d) %s.", path, e, strerror(e));
            return -1;
        }
        if (!onChunk(n, total))
            return -1;
        total += n;
        AddProgress(static_cast<size_t>(n));
    }
    return CheckTotal(op, path, total, expected);
}

} // namespace

extern "C" int UPDTCopyFile(const char *source, const char *destination, int64_t expected,
                            int64_t bufferSize) {
    static const char *const op = "UPDTCopyFile";
    if (source == nullptr || destination == nullptr || expected == 0 || bufferSize == 0)
        return -1;
    UniqueFd in(open(source, O_RDONLY | O_CLOEXEC));
    if (!OpenOk(op, source, in))
        return -1;
    UniqueFd out(open(destination, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!OpenOk(op, destination, out))
        return -1;
    Buffer buf = Allocate(op, bufferSize);
    if (!buf)
        return -1;
    return EachChunk(
        op, in.get(), source, buf.get(), bufferSize, expected, [&](ssize_t n, int64_t) {
            ssize_t w = write(out.get(), buf.get(), static_cast<size_t>(n));
            if (w == n)
                return true;
            int e = errno;
            COPY_LOG(op, "write file [%s] error: (%d) %s.", destination, e, strerror(e));
            return false;
        });
}

extern "C" int UPDTVerifyFile(const char *first, const char *second, int64_t expected,
                              int64_t bufferSize) {
    static const char *const op = "UPDTVerifyFile";
    if (first == nullptr || second == nullptr || expected == 0 || bufferSize == 0)
        return -1;
    UniqueFd a(open(first, O_RDONLY | O_CLOEXEC));
    if (!OpenOk(op, first, a))
        return -1;
    UniqueFd b(open(second, O_RDONLY | O_CLOEXEC));
    if (!OpenOk(op, second, b))
        return -1;
    Buffer bufA = Allocate(op, bufferSize);
    if (!bufA)
        return -1;
    Buffer bufB = Allocate(op, bufferSize);
    if (!bufB)
        return -1;
    return EachChunk(op, a.get(), first, bufA.get(), bufferSize, expected,
                     [&](ssize_t n, int64_t offset) {
                         ssize_t m = read(b.get(), bufB.get(), static_cast<size_t>(n));
                         if (m != n) {
                             int e = errno;
                             COPY_LOG(op, "read file [%s] error: (%d) %s.", second, e, strerror(e));
                             return false;
                         }
                         if (memcmp(bufA.get(), bufB.get(), static_cast<size_t>(n)) != 0) {
                             COPY_LOG(op, "compare file [%s] vs [%s] error at offset 0x%ld", first,
                                      second, static_cast<long>(offset));
                             return false;
                         }
                         return true;
                     });
}
