// read and write that retry a call interrupted by a signal, leaving errno as it was.
#include <vlibc/error.h>
#include <vlibc/proc_query.h>

#include <cerrno>
#include <unistd.h>

namespace {

template <typename Call> ssize_t Retry(Call call) {
    int saved = errno;
    ssize_t r = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        errno = 0;
        r = call();
        if (r != -1 || errno != EINTR)
            break;
    }
    errno = saved;
    return r;
}

} // namespace

extern "C" ssize_t VLIBCProcRead(int fd, void *buf, size_t size) {
    if (fd < 0 || buf == nullptr || size == 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    return Retry([&] { return read(fd, buf, size); });
}

extern "C" ssize_t VLIBCProcWrite(int fd, const void *buf, size_t size) {
    if (fd < 0 || buf == nullptr || size == 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    return Retry([&] { return write(fd, buf, size); });
}
