// Logging of this library: the shared family of <vlibc/log_macros.hpp>, led by "%s:%d " (source
// file, line).
#pragma once

#include <vlibc/log_macros.hpp>

#define UPDT_LOG VLIBC_LOG_FILE
#define UPDT_LOG_ERR VLIBC_LOG_FILE_ERR
