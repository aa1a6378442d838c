// The user message of a refused update.
#include "extramsg.h"

#include "updt_log.h"
#include "updt_paths.h"

#include <vlibc/error.h>
#include <vlibc/file_write.h>

namespace updt {

void WriteExtraMsg(const char *text) {
    if (VLIBCFileSetKeyValue(UPDT_PATH_MESSAGE, "extramsg", text, "%s=\"%s\"\n") < 0)
        UPDT_LOG_ERR("Failed to VLIBCFileSetKeyValue" VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
}

} // namespace updt
