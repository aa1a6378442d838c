// VLIBCFileCheckFormat: the line formats the settings writers accept.
#include "file_write_internal.h"

#include <vlibc/error.h>
#include <vlibc/file_write.h>

// Only the plain and the quoted key=value forms: a format is handed the key and the value and
// nothing else, and every line it makes must read back as that key and value.
extern "C" int VLIBCFileCheckFormat(const char *format) {
    if (!vlibc::settings_write::FormOf(format))
        return VLIBC_ERR_FAIL_AS(ERR_BAD_FORMAT, 0);
    return 1;
}
