// Line-by-line reading of a settings file, shared by the readers and writers.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vlibc/error.h>
#include <vlibc/hash.h>
#include <vlibc/owners.hpp>

#include "settings_line.h"

namespace vlibc::settings {

// The whole text of a settings file, read once. The readers scan it in memory: a file is read
// with two or three system calls instead of a stream and a getline call per line.
class FileText {
  public:
    enum class Status { Ok, OpenFailed, ReadFailed, OutOfMemory };

    explicit FileText(const char *path) { status_ = Read(path); }
    FileText(const FileText &) = delete;
    FileText &operator=(const FileText &) = delete;

    Status status() const { return status_; }
    std::string_view text() const { return {data_.get(), size_}; }
    // Whether a zero byte occurs anywhere (lines then end at their first one).
    bool HasZeroByte() const { return size_ > 0 && memchr(data_.get(), 0, size_) != nullptr; }

  private:
    Status Read(const char *path) {
        vlibc::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
        if (!fd)
            return Status::OpenFailed;
        struct stat st;
        // A regular file's size is the first guess; the loop takes whatever the read gives.
        size_t cap = fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0
                         ? size_t(st.st_size) + 1
                         : 4096;
        data_.reset(static_cast<char *>(malloc(cap)));
        if (!data_)
            return Status::OutOfMemory;
        for (;;) {
            if (size_ == cap) {
                auto *bigger = static_cast<char *>(realloc(data_.get(), cap * 2));
                if (bigger == nullptr)
                    return Status::OutOfMemory;
                (void)data_.release(); // realloc has released the old block
                data_.reset(bigger);
                cap *= 2;
            }
            const ssize_t n = read(fd.get(), data_.get() + size_, cap - size_);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return Status::ReadFailed;
            }
            if (n == 0)
                return Status::Ok;
            size_ += size_t(n);
        }
    }

    vlibc::FreePtr<char> data_;
    size_t size_ = 0;
    Status status_;
};

// The lines of text as a line reader sees them: up to and with the newline (the last one may
// have none), and only up to a first zero byte.
class Lines {
  public:
    Lines(std::string_view text, bool hasZeroByte) : text_(text), zero_(hasZeroByte) {}

    // The line that starts at offset from (a line start), and the offset of the next line.
    std::string_view At(size_t from, size_t &next) const {
        const char *begin = text_.data() + from;
        const size_t left = text_.size() - from;
        const auto *nl = static_cast<const char *>(memchr(begin, '\n', left));
        const size_t length = nl != nullptr ? size_t(nl - begin) + 1 : left;
        next = from + length;
        std::string_view line(begin, length);
        if (zero_) {
            if (const auto *z = static_cast<const char *>(memchr(begin, 0, length)))
                line = line.substr(0, size_t(z - begin));
        }
        return line;
    }

    // The start of the line that holds offset at, looking back no further than from (a line
    // start at or before at).
    size_t StartOf(size_t from, size_t at) const {
        const auto *nl = static_cast<const char *>(memrchr(text_.data() + from, '\n', at - from));
        return nl != nullptr ? size_t(nl - text_.data()) + 1 : from;
    }

    size_t size() const { return text_.size(); }
    std::string_view text() const { return text_; }

  private:
    std::string_view text_;
    bool zero_;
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

// Records the failure of reading file at site: 0 when it was read, -1 otherwise.
inline int CheckRead(const FileText &file, ErrSite site) {
    switch (file.status()) {
    case FileText::Status::Ok:
        return 0;
    case FileText::Status::OpenFailed:
        VLIBCErrSet(ERR_OPEN_FAILED, site.file, site.line);
        return -1;
    case FileText::Status::OutOfMemory:
        VLIBCErrSet(ERR_OUT_OF_MEMORY, site.file, site.line);
        return -1;
    case FileText::Status::ReadFailed:
        break;
    }
    VLIBCErrSet(ERR_READ_FAILED, site.file, site.line);
    return -1;
}

// Runs body, turning std::bad_alloc into ERR_OUT_OF_MEMORY recorded at site: what body gives,
// or -1.
template <class Body> int NoThrow(ErrSite site, Body &&body) {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        VLIBCErrSet(ERR_OUT_OF_MEMORY, site.file, site.line);
        return -1;
    }
}

// Hands every line of path (as Lines sees it) to onLine until it says Stop or Fail: 0 when
// the pass ended at the end of the file or by Stop, -1 otherwise. The pass records
// ERR_OPEN_FAILED, ERR_OUT_OF_MEMORY (onLine threw std::bad_alloc) and ERR_READ_FAILED at site.
// The file is read whole before the first line is handed on, so a read error is never taken
// for the end of the file.
template <class OnLine> int ForEachLine(const char *path, ErrSite site, OnLine &&onLine) {
    FileText file(path);
    if (CheckRead(file, site) < 0)
        return -1;
    const Lines lines(file.text(), file.HasZeroByte());
    return NoThrow(site, [&] {
        size_t next = 0;
        for (size_t at = 0; at < lines.size(); at = next) {
            const Step step = onLine(lines.At(at, next));
            if (step == Step::Fail)
                return -1;
            if (step == Step::Stop)
                break;
        }
        return 0;
    });
}

} // namespace vlibc::settings
