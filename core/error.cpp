// The last-error triple, one per thread, and the log-line appender.
#include <vlibc/error.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {
struct ErrorRecord {
    int code;
    const char *file;
    int line;
    int errnum; // errno of the failure, so a message can still say why after later calls
};
thread_local ErrorRecord g_error{0, nullptr, 0, 0};
} // namespace

extern "C" void VLIBCErrSetErrno(int code, int errnum, const char *file, int line) {
    g_error.code = code;
    g_error.file = file;
    g_error.line = line;
    g_error.errnum = errnum;
}

extern "C" void VLIBCErrSet(int code, const char *file, int line) {
    VLIBCErrSetErrno(code, errno, file, line);
}

extern "C" int VLIBCErrGet(void) {
    return g_error.code;
}
extern "C" const char *VLIBCErrGetFile(void) {
    return g_error.file;
}
extern "C" int VLIBCErrGetLine(void) {
    return g_error.line;
}
extern "C" int VLIBCErrGetErrno(void) {
    return g_error.errnum;
}

extern "C" int VLIBCErrorLogSet(const char *path, const char *message) {
    if (path == nullptr || message == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    FILE *fp = fopen(path, "a+e");
    if (fp == nullptr)
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    if (fprintf(fp, "%s", message) < 0 || fputs("\n", fp) == EOF) {
        VLIBC_ERR_SET(ERR_WRITE_FAILED);
        fclose(fp);
        return -1;
    }
    // A line that never reached the disk is a lost line: report it instead of succeeding.
    int rc = 0;
    if (fflush(fp) != 0 || fsync(fileno(fp)) != 0) {
        VLIBC_ERR_SET(ERR_WRITE_FAILED);
        rc = -1;
    }
    if (fclose(fp) != 0 && rc == 0) {
        VLIBC_ERR_SET(ERR_WRITE_FAILED);
        rc = -1;
    }
    return rc;
}
