// The disk-action XML reader on a file made from the fuzz input: both selections, with and
// without the missing-is-fine flag, and the version ranges of every entry.
#include <velshw/disk_action.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "fuzz_input_file.h"

namespace {

// The array reference keeps the field's size as N, and strnlen stops there, so a field with no
// terminator is caught without reading past it.
template <size_t N> void CheckTerminated(const char (&s)[N]) {
    if (strnlen(s, N) >= N)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = fuzz::InputFile(data, size);
    for (const char *xpath : {"/disk_control/disk", "/disk_control_custom/disk"}) {
        for (int missingOk : {0, 1}) {
            // Set up afresh for each call, so whatever the list holds after a failure was left
            // there by that call.
            DISK_ACTION_ENTRY_LIST list = {0, nullptr};
            int r = VELSDiskParseEnum(path.c_str(), &list, xpath, missingOk);
            if (r != 0 && r != -1)
                abort();
            if (r != 0 && (list.count != 0 || list.pEntries != nullptr))
                abort();
            // With the flag set, even text that is not XML at all has to come back as 0 rather
            // than -1.
            if (missingOk == 1 && r != 0)
                abort();
            for (int i = 0; i < list.count; ++i) {
                const DISK_ACTION_ENTRY &e = list.pEntries[i];
                CheckTerminated(e.szModel);
                CheckTerminated(e.szFirmware);
                CheckTerminated(e.szSerial);
                CheckTerminated(e.szAction);
                CheckTerminated(e.szEunit);
                CheckTerminated(e.szVersion);
                CheckTerminated(e.szVendor);
                CheckTerminated(e.szAdapterCard);
                CheckTerminated(e.szExtraInfo);
                // DISK_ACTION_NONE is an exclusive bound here: an entry in the list must carry a
                // code below it.
                if (e.actionCode < 0 || e.actionCode >= DISK_ACTION_NONE)
                    abort();
                // The version text comes straight from the input, so a malformed one must still
                // give a plain 0 or 1.
                int m = VELSDiskActionVersionMatch(e.szVersion, 42218);
                if (m != 0 && m != 1)
                    abort();
            }
            // Reached after a failed parse too, when the list is empty with a null pointer.
            VELSDiskParseEnumFree(&list);
        }
    }
    return 0;
}
