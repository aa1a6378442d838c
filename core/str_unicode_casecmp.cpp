// Case-insensitive comparison of UTF-8 strings: both upper-cased, then compared by the root
// collator at its default strength (accents still count).
#include "str_internal.h"

#include <vlibc/error.h>
#include <vlibc/str.h>

namespace {
UCollator *g_collator = nullptr;
}

extern "C" UCollator *VLIBCUnicodeOpenCollator(void) {
    if (g_collator != nullptr) {
        return g_collator;
    }
    UErrorCode status = U_ZERO_ERROR;
    UCollator *collator = ucol_open("", &status);
    if (U_FAILURE(status) || collator == nullptr) {
        if (collator != nullptr) {
            ucol_close(collator);
        }
        return VLIBC_ERR_FAIL_AS(ERR_OPEN_FAILED, nullptr);
    }
    g_collator = collator;
    return g_collator;
}

extern "C" int VLIBCUnicodeUTF8StrCaseCmp(const char *a, const char *b) {
    if (a == nullptr || b == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return -2;
    }
    UCollator *collator = VLIBCUnicodeOpenCollator();
    if (collator == nullptr) {
        return -2;
    }
    vlibc::str::UCharBuffer upperA;
    vlibc::str::UCharBuffer upperB;
    if (vlibc::str::UpperUTF16(a, upperA) < 0 || vlibc::str::UpperUTF16(b, upperB) < 0) {
        return -2;
    }
    switch (ucol_strcoll(collator, upperA.get(), -1, upperB.get(), -1)) {
    case UCOL_LESS:
        return -1;
    case UCOL_GREATER:
        return 1;
    default:
        return 0;
    }
}
