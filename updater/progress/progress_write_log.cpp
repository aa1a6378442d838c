// The update log: one time-stamped line per message, appended and synced.
#include <updt/progress.h>
#include <vlibc/error.h>

#include <ctime>
#include <new>
#include <string>

#include "updt_paths.h"

extern "C" void UPDTWriteLog(const char *message) {
    if (message == nullptr)
        return;
    char stamp[24] = "";
    time_t now = time(nullptr);
    struct tm local;
    // A stamp that does not fit (a clock far beyond year 9999) leaves the buffer undefined:
    // then the time field stays empty, as when there is no local time.
    if (localtime_r(&now, &local) != nullptr &&
        strftime(stamp, sizeof(stamp), "%Y/%m/%d %H:%M:%S", &local) == 0)
        stamp[0] = '\0';
    try {
        std::string line(stamp);
        line += '\t';
        line += message;
        VLIBCErrorLogSet(UPDT_PATH_UPDATE_LOG, line.c_str());
    } catch (const std::bad_alloc &) {
        VLIBC_ERR_SET(ERR_OUT_OF_MEMORY);
    }
}
