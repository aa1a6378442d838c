// Logging of this library: syslog at the given priority, each message prefixed with the
// source file and line ("%s:%d ").
#pragma once

#include <syslog.h>

#define VELSHW_LOG(prio, fmt, ...)                                                                 \
    syslog((prio), "%s:%d " fmt, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define VELSHW_LOG_ERR(fmt, ...) VELSHW_LOG(LOG_ERR, fmt __VA_OPT__(, ) __VA_ARGS__)
