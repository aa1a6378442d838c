// Line-by-line reading of a settings file, shared by the readers and writers.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vlibc/error.h>
#include <vlibc/hash.h>

#include "settings_line.h"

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

// Where a failed pass is recorded: the file and line of the reader that asked for it, so the
// error names that reader's source as its own VLIBC_ERR_SET would.
struct ErrSite {
    const char *file;
    int line;
};
#define VLIBC_SETTINGS_SITE (vlibc::settings::ErrSite{__FILE__, __LINE__})

// What a line handler tells the pass.
enum class Step {
    Next, // go on with the next line
    Stop, // the pass is done
    Fail, // the pass fails; the handler has set its error (or none)
};

// Stores the key=value pair of line (see SplitPair) in *pHash, through the caller's key and
// value strings (kept from line to line). A line without a pair is passed over and, as the pair
// split of the string helpers reports it, leaves ERR_BAD_PARAMETERS recorded at site.
inline Step StorePair(std::string_view line, std::string &key, std::string &value,
                      VLIBSZHASH **pHash, ErrSite site) {
    auto pair = SplitPair(line);
    if (!pair) {
        VLIBCErrSet(ERR_BAD_PARAMETERS, site.file, site.line);
        return Step::Next;
    }
    key.assign(pair->key);
    value.assign(pair->value);
    return VLIBCSzHashSetValue(pHash, key.c_str(), value.c_str()) < 0 ? Step::Fail : Step::Next;
}

// Hands every line of path (as LineReader sees it) to onLine until it says Stop or Fail: 0 when
// the pass ended at the end of the file or by Stop, -1 otherwise. The pass records
// ERR_OPEN_FAILED, ERR_OUT_OF_MEMORY (onLine threw std::bad_alloc) and ERR_READ_FAILED at site.
template <class OnLine> int ForEachLine(const char *path, ErrSite site, OnLine &&onLine) {
    LineReader reader(path);
    if (!reader.IsOpen()) {
        VLIBCErrSet(ERR_OPEN_FAILED, site.file, site.line);
        return -1;
    }
    try {
        std::string_view line;
        while (reader.Next(line)) {
            const Step step = onLine(line);
            if (step == Step::Fail)
                return -1;
            if (step == Step::Stop)
                break;
        }
    } catch (const std::bad_alloc &) {
        VLIBCErrSet(ERR_OUT_OF_MEMORY, site.file, site.line);
        return -1;
    }
    if (reader.Failed()) {
        VLIBCErrSet(ERR_READ_FAILED, site.file, site.line);
        return -1;
    }
    return 0;
}

} // namespace vlibc::settings
