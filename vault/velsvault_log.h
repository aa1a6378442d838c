// Logging of this library: the shared family of <vlibc/log_macros.hpp>, led by "%s:%d " (source
// file, line).
#pragma once

#include <vlibc/log_macros.hpp>

#define VAULT_LOG VLIBC_LOG_FILE
#define VAULT_LOG_ERR VLIBC_LOG_FILE_ERR
