// The logging family every library names as its own: one syslog line per message, led by where
// it was written. A library's log header gives the family its name (UPDT_LOG_ERR,
// VELSHW_LOG_ERR, ...) and picks its lead; what a line looks like is decided here only.
//
// The source file is __FILE__ as the library's build records it: relative to the library's
// directory (-fmacro-prefix-map), so "list_insert.cpp" in core and the updater and
// "disk/disk_info_enum.cpp" below hardware/.
//
// C++ only (__VA_OPT__): not one of the C headers.
#pragma once

#include <syslog.h>

// syslog at prio: lead (with one "%s" and one "%d", filled with where and the line), then fmt
// with its arguments.
#define VLIBC_LOG_LINE(prio, lead, where, fmt, ...)                                                \
    syslog((prio), lead fmt, (where), __LINE__ __VA_OPT__(, ) __VA_ARGS__)

// Led by "%s:%d ": the source file and the line.
#define VLIBC_LOG_FILE(prio, fmt, ...)                                                             \
    VLIBC_LOG_LINE(prio, "%s:%d ", __FILE__, fmt __VA_OPT__(, ) __VA_ARGS__)
#define VLIBC_LOG_FILE_ERR(fmt, ...) VLIBC_LOG_FILE(LOG_ERR, fmt __VA_OPT__(, ) __VA_ARGS__)
#define VLIBC_LOG_FILE_DEBUG(fmt, ...) VLIBC_LOG_FILE(LOG_DEBUG, fmt __VA_OPT__(, ) __VA_ARGS__)

// Led by "%s(%d) ": the function and the line.
#define VLIBC_LOG_FUNC(prio, fmt, ...)                                                             \
    VLIBC_LOG_LINE(prio, "%s(%d) ", __func__, fmt __VA_OPT__(, ) __VA_ARGS__)
#define VLIBC_LOG_FUNC_ERR(fmt, ...) VLIBC_LOG_FUNC(LOG_ERR, fmt __VA_OPT__(, ) __VA_ARGS__)
