// Shared internals of the Unicode helpers.
#pragma once

#include <unicode/umachine.h>

#include <cstdlib>
#include <memory>
#include <vlibc/owners.hpp>

namespace vlibc::str {

using UCharBuffer = vlibc::FreePtr<UChar>;

// The upper-cased UTF-16 form of a UTF-8 string, as the case-insensitive comparison uses it.
// Returns its length in code units and the terminated buffer in out, or -1 with the error set.
int UpperUTF16(const char *s, UCharBuffer &out);

} // namespace vlibc::str
