// Pieces shared by the settings-file writers: the accepted line forms, the refusal of text that
// would add lines, the existing target opened without blocking, and the temporary file that
// replaces it. Helpers return an error code (0 for success) and leave recording it to the
// writer, so the error triple names the writer's own source file.
#pragma once

#include <vlibc/error.h>
#include <vlibc/file_write.h>
#include <vlibc/hash.h>
#include <vlibc/owners.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace vlibc::settings_write {

enum class Form { Plain, Quoted };

// The form of an accepted format (null is the plain one); nothing for any other format.
inline std::optional<Form> FormOf(const char *format) {
    if (format == nullptr || strcmp(format, VLIBC_FILE_FORMAT_PLAIN) == 0)
        return Form::Plain;
    if (strcmp(format, VLIBC_FILE_FORMAT_QUOTED) == 0)
        return Form::Quoted;
    return std::nullopt;
}

inline bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != s.npos;
}

// A key or value that would add a line to the file, or a key that would read back as another.
inline bool IsWritableKey(std::string_view key) {
    return key.find_first_of("\r\n=") == key.npos;
}
inline bool IsWritableValue(std::string_view value) {
    return !HasLineBreak(value);
}

// Whether every live entry of hash (null: none) can be written.
inline bool IsWritableHash(const VLIBSZHASH *hash) {
    if (hash == nullptr)
        return true;
    for (int i = 0; i < hash->buckets; ++i) {
        const VLIBSZHASH_SLOT &s = hash->slots[i];
        if (s.key != nullptr && s.value != nullptr &&
            (!IsWritableKey(s.key) || !IsWritableValue(s.value)))
            return false;
    }
    return true;
}

// The line of key and value in the given form, newline included. May throw std::bad_alloc.
inline std::string FormatLine(Form form, std::string_view key, std::string_view value) {
    std::string line;
    line.reserve(key.size() + value.size() + 4);
    line.append(key);
    line.append(form == Form::Quoted ? "=\"" : "=");
    line.append(value);
    line.append(form == Form::Quoted ? "\"\n" : "\n");
    return line;
}

// Whether the directory that holds path has the sticky bit (as /tmp has).
inline bool InStickyDirectory(const char *path) {
    const std::string_view p(path);
    const size_t slash = p.rfind('/');
    const std::string dir = slash == p.npos ? "."
                            : slash == 0    ? "/"
                                            : std::string(p.substr(0, slash));
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && (st.st_mode & S_ISVTX) != 0;
}

// The existing target, opened for reading. Opening never blocks (a FIFO in the target's place
// is opened at once and then refused as no regular file); a symbolic link at the path is
// followed, except in a sticky directory.
class Source {
  public:
    Source() = default;
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;

    // 0 when opened; ENOENT in *missing when there is no file at all; else an error code.
    int Open(const char *path, bool *missing) {
        *missing = false;
        vlibc::UniqueFd fd(open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (!fd && errno == ELOOP) {
            // In a sticky directory such as /tmp anyone may have planted the link: following
            // it would copy the file it names, with that file's mode, into this directory.
            if (InStickyDirectory(path))
                return ERR_OPEN_FAILED;
            fd.reset(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        }
        if (!fd) {
            // Only a file that does not exist may be created; one that exists but cannot be
            // read must never be replaced by a file without its lines.
            if (errno == ENOENT) {
                *missing = true;
                return 0;
            }
            return ERR_OPEN_FAILED;
        }
        if (fstat(fd.get(), &st_) != 0)
            return ERR_STAT_FAILED;
        if (!S_ISREG(st_.st_mode))
            return ERR_OPEN_FAILED;
        fp_.reset(fdopen(fd.get(), "r"));
        if (!fp_)
            return ERR_OPEN_FAILED;
        fd.release();
        return 0;
    }

    // The next line, all its bytes (newline included when there is one); false at the end of
    // the file or after a read error (see Failed).
    bool Next(std::string_view &raw) {
        ssize_t n = getline(vlibc::InOut(buf_), &cap_, fp_.get());
        if (n < 0)
            return false;
        raw = std::string_view(buf_.get(), size_t(n));
        return true;
    }
    // The last line as a C string sees it (up to a first zero byte).
    std::string_view Text() const { return std::string_view(buf_.get(), strlen(buf_.get())); }
    bool Failed() const { return ferror(fp_.get()) != 0; }
    const struct stat &Stat() const { return st_; }

  private:
    vlibc::UniqueFile fp_;
    vlibc::FreePtr<char> buf_;
    size_t cap_ = 0;
    struct stat st_ {};
};

// A temporary file next to the target ("<path>.XXXXXX", exclusive creation, mode 0600 while it
// is written), removed on every exit unless it was renamed over the target.
class TempFile {
  public:
    explicit TempFile(const char *path) : target_(path) {}
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile() {
        if (fp_ != nullptr)
            fclose(fp_);
        if (!name_.empty())
            unlink(name_.c_str());
    }

    // 0, or ERR_OPEN_FAILED.
    int Create() {
        char name[4096];
        int n = snprintf(name, sizeof name, "%s.XXXXXX", target_);
        if (n < 0 || size_t(n) >= sizeof name)
            return ERR_OPEN_FAILED;
        vlibc::UniqueFd fd(mkostemp(name, O_CLOEXEC));
        if (!fd)
            return ERR_OPEN_FAILED;
        name_ = name;
        fp_ = fdopen(fd.get(), "w");
        if (fp_ == nullptr)
            return ERR_OPEN_FAILED;
        fd.release();
        return 0;
    }

    bool Write(std::string_view bytes) {
        if (bytes.empty())
            return true;
        if (fwrite(bytes.data(), 1, bytes.size(), fp_) != bytes.size())
            return false;
        endsWithNewline_ = bytes.back() == '\n';
        return true;
    }
    // Whether something was written whose last line lacks its newline.
    bool NeedsNewline() const { return !endsWithNewline_; }

    // Forces the content to disk with the given owner and permission bits, then renames the
    // file over the target. 0, ERR_WRITE_FAILED or ERR_RENAME_FAILED (errno kept).
    int Commit(uid_t uid, gid_t gid, mode_t mode) {
        int fd = fileno(fp_);
        if (fflush(fp_) != 0 || fsync(fd) != 0 || fchown(fd, uid, gid) != 0 ||
            fchmod(fd, mode & 07777) != 0)
            return ERR_WRITE_FAILED;
        FILE *fp = fp_;
        fp_ = nullptr;
        if (fclose(fp) != 0)
            return ERR_WRITE_FAILED;
        if (rename(name_.c_str(), target_) != 0)
            return ERR_RENAME_FAILED;
        name_.clear();
        return 0;
    }

  private:
    const char *target_;
    std::string name_;
    FILE *fp_ = nullptr;
    bool endsWithNewline_ = true;
};

} // namespace vlibc::settings_write
