// The user message of a refused update.
#include "extramsg.h"

#include "updt_file.h"
#include "updt_log.h"
#include "updt_paths.h"

#include <vlibc/error.h>
#include <vlibc/file_write.h>

#include <sys/stat.h>

namespace updt {

void WriteExtraMsg(const char *text) {
    // The settings writer refuses a link or another non-file in /tmp, where anyone may have put
    // it first: the reason would never reach the upgrade machinery. What is planted goes, and
    // the writer makes the file fresh.
    struct stat st;
    if (lstat(UPDT_PATH_MESSAGE, &st) == 0 && !S_ISREG(st.st_mode))
        (void)RemoveEntry(UPDT_PATH_MESSAGE);
    if (VLIBCFileSetKeyValue(UPDT_PATH_MESSAGE, "extramsg", text, "%s=\"%s\"\n") < 0)
        UPDT_LOG_ERR("Failed to VLIBCFileSetKeyValue" VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
}

} // namespace updt
