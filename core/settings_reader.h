// Line-by-line reading of a settings file, shared by the readers and writers.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/types.h>

namespace vlibc::settings {

// Owns the stream and the line buffer. A line is seen as the C string getline gives (up to a
// first zero byte, newline included when there is one).
class LineReader {
  public:
    explicit LineReader(const char *path) : fp_(fopen(path, "re")) {}
    ~LineReader() {
        if (fp_ != nullptr)
            fclose(fp_);
        free(buf_);
    }
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    bool IsOpen() const { return fp_ != nullptr; }

    // The next line; false at the end of the file or on a read error (see Failed).
    bool Next(std::string_view &line) {
        ssize_t n = getline(&buf_, &cap_, fp_);
        if (n < 0)
            return false;
        line = std::string_view(buf_, strnlen(buf_, size_t(n)));
        return true;
    }
    // The line buffer itself (a NUL-terminated copy of the last line).
    const char *CStr() const { return buf_; }

    bool Failed() const { return ferror(fp_) != 0; }

  private:
    FILE *fp_;
    char *buf_ = nullptr;
    size_t cap_ = 0;
};

} // namespace vlibc::settings
