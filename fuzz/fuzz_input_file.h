// The fuzz input as a file, for the readers that take a path: one temporary file per process,
// rewritten for every input and removed when the process exits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzz {

inline const char *InputFile(const uint8_t *data, size_t size) {
    static const std::string path = [] {
        char tmpl[] = "/tmp/vels-fuzz-input-XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd < 0)
            abort();
        close(fd);
        static std::string keep = tmpl;
        atexit([] { unlink(keep.c_str()); });
        return keep;
    }();
    FILE *fp = fopen(path.c_str(), "we");
    if (fp == nullptr || fwrite(data, 1, size, fp) != size || fclose(fp) != 0)
        abort();
    return path.c_str();
}

} // namespace fuzz
