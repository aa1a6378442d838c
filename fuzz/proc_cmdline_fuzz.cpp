// A process's command line as /proc gives it (arguments ended by NUL bytes, read through a
// 256-byte buffer) searched for a pattern: the search never reads past what was read and agrees
// with a plain search of the arguments joined by blanks.
#include "proc_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The first line is the pattern (no NUL in it), the rest the file's bytes.
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t nl = input.find('\n');
    if (nl == std::string::npos)
        return 0;
    const std::string pattern = input.substr(0, nl).c_str();
    std::string bytes = input.substr(nl + 1, 255);
    const size_t n = bytes.size();
    // Exactly the bytes read and the terminator the reader keeps after them.
    char *buf = static_cast<char *>(malloc(n + 1));
    if (buf == nullptr)
        return 0;
    memcpy(buf, bytes.data(), n);
    buf[n] = 'X'; // the function writes the terminator itself
    const bool found = vlibc::proc::ProcTextContains(buf, n, pattern.c_str());
    free(buf);
    // The same, plainly: NULs inside the data become blanks, the text ends at the first NUL
    // left (the last byte's, or the terminator).
    for (size_t i = 0; i + 1 < n; ++i)
        if (bytes[i] == '\0')
            bytes[i] = ' ';
    const std::string text = bytes.c_str();
    if (found != (text.find(pattern) != std::string::npos))
        abort();
    return 0;
}
