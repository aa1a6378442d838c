// Logging of this library: the shared family of <vlibc/log_macros.hpp>, led by "%s:%d " (source
// file below hardware/, line); the drive-command readers lead theirs by "%s(%d) " (function,
// line).
#pragma once

#include <vlibc/log_macros.hpp>

#define VELSHW_LOG VLIBC_LOG_FILE
#define VELSHW_LOG_ERR VLIBC_LOG_FILE_ERR
#define VELSHW_LOG_FUNC VLIBC_LOG_FUNC_ERR
