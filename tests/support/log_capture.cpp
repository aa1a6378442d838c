// The recorder behind log_capture.h. It defines the C library's syslog entry points (the
// fortified ones too), so it must stay out of <syslog.h>, whose inline wrappers would clash.
#include "support/log_capture.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace vels::test {

namespace {

std::mutex g_mutex;
std::vector<std::string> g_lines;

__attribute__((format(printf, 1, 0))) void Record(const char *fmt, va_list ap) {
    char buf[4096];
    vsnprintf(buf, sizeof(buf), fmt, ap);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.emplace_back(buf);
}

} // namespace

std::vector<std::string> LoggedLines() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_lines;
}

bool LoggedContains(const std::string &text) {
    for (const std::string &line : LoggedLines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace vels::test

extern "C" {

void vsyslog(int, const char *fmt, va_list ap) __attribute__((format(printf, 2, 0)));
void syslog(int, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void __vsyslog_chk(int, int, const char *fmt, va_list ap) __attribute__((format(printf, 3, 0)));
void __syslog_chk(int, int, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

void vsyslog(int, const char *fmt, va_list ap) {
    vels::test::Record(fmt, ap);
}

void syslog(int, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vels::test::Record(fmt, ap);
    va_end(ap);
}

void __vsyslog_chk(int, int, const char *fmt, va_list ap) {
    vels::test::Record(fmt, ap);
}

void __syslog_chk(int, int, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vels::test::Record(fmt, ap);
    va_end(ap);
}

} // extern "C"
