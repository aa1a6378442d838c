// Logging of this library. The HA functions write through HALog with the level word, the source
// name and the line: "[HA-%s] %s:%d: ". The source name is the one the cluster's log readers know
// for the family ("conf.cc", "ha.cc", "node.cc", "util.cc", ...): each file defines HA_SOURCE
// before it includes this header. The VM-cluster checks use the shared family of
// <vlibc/log_macros.hpp>, led by "%s:%d " (source file, line).
#pragma once

#include <velsha/ha.h>
#include <vlibc/log_macros.hpp>

#include <cerrno>
#include <cstring>
#include <syslog.h>

#define HA_LOG(prio, word, fmt, ...)                                                               \
    HALog((prio), "[HA-%s] %s:%d: " fmt, (word), HA_SOURCE, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define HA_LOG_ERROR(fmt, ...) HA_LOG(LOG_ERR, "ERROR", fmt __VA_OPT__(, ) __VA_ARGS__)
#define HA_LOG_WARN(fmt, ...) HA_LOG(LOG_WARNING, "WARN", fmt __VA_OPT__(, ) __VA_ARGS__)
#define HA_LOG_NOTICE(fmt, ...) HA_LOG(LOG_NOTICE, "NOTICE", fmt __VA_OPT__(, ) __VA_ARGS__)
#define HA_LOG_INFO(fmt, ...) HA_LOG(LOG_INFO, "INFO", fmt __VA_OPT__(, ) __VA_ARGS__)
#define HA_LOG_DEBUG(fmt, ...) HA_LOG(LOG_DEBUG, "DEBUG", fmt __VA_OPT__(, ) __VA_ARGS__)
// The system's text of an error number, as the messages for bad arguments give it.
#define HA_LOG_ERRNO_TEXT(err) HA_LOG_ERROR("%s", strerror(err))
#define HA_LOG_EINVAL() HA_LOG_ERRNO_TEXT(EINVAL)

#define VQX_LOG VLIBC_LOG_FILE
#define VQX_LOG_ERR VLIBC_LOG_FILE_ERR
