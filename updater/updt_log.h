// Logging of this library: syslog at the given priority, each message prefixed with the
// source file and line ("%s:%d ").
#pragma once

#include <syslog.h>

#define UPDT_LOG(prio, fmt, ...)                                                                   \
    syslog((prio), "%s:%d " fmt, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define UPDT_LOG_ERR(fmt, ...) UPDT_LOG(LOG_ERR, fmt __VA_OPT__(, ) __VA_ARGS__)
