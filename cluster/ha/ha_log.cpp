// HALog, HASnprintf, HAStringFormat, HAGetEnv: the log writer and bounded formatting.
#include <velsha/ha.h>

#include "velsha_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <syslog.h>

// Sends messages to syslog, formats text within fixed bounds and reads environment variables.
// HASnprintf reports cut output as a failure, which HAGetEnv uses to refuse an overlong value,
// whereas HAStringFormat returns the cut text. HALog restores the caller's errno, so logging does
// not disturb later error handling.
extern "C" void HALog(int priority, const char *format, ...) {
    // Opened on every call: the caller may have opened the log with another identity.
    const int saved = errno;
    openlog(nullptr, LOG_PID | LOG_CONS, LOG_USER);
    va_list ap;
    va_start(ap, format);
    errno = saved; // for "%m"
    vsyslog(priority, format, ap);
    va_end(ap);
    errno = saved;
}

extern "C" int HASnprintf(char *buffer, int size, const char *format, ...) {
    if (buffer == nullptr || size < 1 || format == nullptr)
        return -1;
    va_list ap;
    va_start(ap, format);
    const int n = vsnprintf(buffer, size_t(size), format, ap);
    va_end(ap);
    // vsnprintf returns the length of the full text without its terminator: "abc" gives 3, which
    // fits size 4 but counts as cut at size 3.
    return (n < 0 || n >= size) ? -1 : n;
}

std::string HAStringFormat(const char *format, ...) {
    char buffer[4096];
    buffer[0] = '\0';
    va_list ap;
    va_start(ap, format);
    if (vsnprintf(buffer, sizeof(buffer), format, ap) < 0)
        buffer[0] = '\0';
    va_end(ap);
    return buffer;
}

int HAGetEnv(const char *name, std::string &out) {
    if (name == nullptr || *name == '\0') {
        HA_LOG_ERROR("Bad parameter");
        return -1;
    }
    const char *value = getenv(name);
    if (value == nullptr) {
        out.clear();
        return 1;
    }
    char buffer[4096];
    // Up to 4095 characters fit; a longer value returns -1 and leaves out unchanged.
    if (HASnprintf(buffer, sizeof(buffer), "%s", value) < 0) {
        HA_LOG_ERROR("Failed to do HASnprintf");
        return -1;
    }
    out = buffer;
    return 0;
}
