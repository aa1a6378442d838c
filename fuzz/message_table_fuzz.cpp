// Message tables come with the update: any table text, filled with its arguments, must give a
// text without reading past its buffers, and never act on a '%' of its own.
#include "compat/updt_compat_internal.h"
#include "fuzz_input_file.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *path = fuzz::InputFile(data, size);
    const updt::compat::Messages m(path);
    for (const char *key : {"not_enough_version", "update_to_new_vidmere", "full_volume_desc"}) {
        const std::string text = m.Text(key, 512);
        if (text.size() >= 512)
            __builtin_trap();
        const std::string filled = updt::compat::Fill(text, {"VXO 7.2", "VXO"});
        // Only "%s" places grow the text, by at most the longest argument each.
        if (filled.size() > text.size() * 4 + 16)
            __builtin_trap();
    }
    updt::compat::Fill(std::string(reinterpret_cast<const char *>(data), size), {"%s%n", ""});
    return 0;
}
