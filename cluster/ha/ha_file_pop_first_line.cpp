// HAFilePopFirstLine: takes the first line out of a queue file.
#include <velsha/ha.h>

#include <vlibc/error.h>
#include <vlibc/owners.hpp>

// Removes the first line of a text file by copying the remaining lines into a temporary file
// beside it and renaming that over the original. HAFilePopFirstLine drives the steps, while
// TempFile owns the temporary's name and stream, so that an early return closes and unlinks it. A
// failure before the rename therefore leaves the queue as it was.
#define HA_SOURCE "ha.cc"
#include "velsha_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary file beside the queue: removed unless it replaced the queue.
class TempFile {
  public:
    explicit TempFile(const char *path) : name_(std::string(path) + ".XXXXXX") {}
    ~TempFile() {
        if (fp_ != nullptr)
            fclose(fp_);
        if (created_ && !kept_)
            unlink(name_.c_str());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    bool Create() {
        if (name_.size() >= 4096)
            return false;
        vlibc::UniqueFd fd(mkstemp(name_.data()));
        if (!fd)
            return false;
        // Set before fdopen, so that the destructor also unlinks the file when fdopen fails.
        created_ = true;
        fp_ = fdopen(fd.get(), "w");
        if (fp_ == nullptr)
            return false;
        fd.release(); // the stream owns it now
        return true;
    }
    FILE *Stream() const { return fp_; }
    bool Close() {
        FILE *fp = fp_;
        // Cleared before fclose, which ends the stream even when it fails: the destructor must not
        // close it a second time.
        fp_ = nullptr;
        return fclose(fp) == 0;
    }
    const char *Name() const { return name_.c_str(); }
    void Keep() { kept_ = true; }

  private:
    std::string name_;
    FILE *fp_ = nullptr;
    bool created_ = false;
    bool kept_ = false;
};

} // namespace

extern "C" int HAFilePopFirstLine(char *buffer, int size, const char *path) {
    if (buffer == nullptr || size <= 0 || path == nullptr) {
        HA_LOG_EINVAL();
        return -1;
    }
    vlibc::UniqueFile in(fopen(path, "re"));
    if (!in)
        return -1;
    struct stat st;
    TempFile temp(path);
    if (fstat(fileno(in.get()), &st) != 0 || !temp.Create())
        return VLIBC_ERR_FAIL(ERR_OPEN_FAILED);
    // The queue keeps its mode and owner: mkstemp makes the file root's only.
    fchmod(fileno(temp.Stream()), st.st_mode & 07777);
    if (fchown(fileno(temp.Stream()), st.st_uid, st.st_gid) != 0) {
        // Left as root's: the mode above still applies.
    }
    vlibc::FreePtr<char> line;
    size_t cap = 0;
    ssize_t n = getline(vlibc::InOut(line), &cap, in.get());
    if (n >= 0)
        snprintf(buffer, size_t(size), "%s", line.get());
    bool written = true;
    // The first getline has already consumed the line to drop, so this copies from the second line
    // on: a queue of "a", "b", "c" keeps "b", "c".
    while (written && (n = getline(vlibc::InOut(line), &cap, in.get())) >= 0)
        written = fwrite(line.get(), 1, size_t(n), temp.Stream()) == size_t(n);
    // getline returns -1 at the end of the file and on a read error alike; without this test a
    // half-read queue would replace the whole one.
    const bool readFailed = ferror(in.get()) != 0;
    line.reset();
    in.reset();
    if (!written || readFailed)
        return VLIBC_ERR_FAIL(ERR_WRITE_FAILED);
    // Buffered data may reach the file only at fclose, so a full disk can first show here and must
    // stop the rename.
    if (!temp.Close())
        return VLIBC_ERR_FAIL(ERR_WRITE_FAILED);
    if (rename(temp.Name(), path) != 0)
        return VLIBC_ERR_FAIL(ERR_RENAME_FAILED);
    temp.Keep();
    return 0;
}
