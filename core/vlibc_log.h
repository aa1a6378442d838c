// Logging of the core support library: the shared family, led by "%s:%d " (source file, line).
#pragma once

#include <vlibc/log_macros.hpp>

#define VLIBC_LOG VLIBC_LOG_FILE
#define VLIBC_LOG_ERR VLIBC_LOG_FILE_ERR
#define VLIBC_LOG_DEBUG VLIBC_LOG_FILE_DEBUG
