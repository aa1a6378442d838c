// Owners of the C library's resources (a file descriptor, memory from malloc, a stream, a
// directory stream), for C++ callers (the libraries and their tests). One owner per resource:
// use these instead of a local deleter or a hand-written close.
#pragma once

#include <dirent.h>
#include <memory>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace vlibc {

// Closes the descriptor it was given (when there is one: a negative value is none).
class UniqueFd {
  public:
    UniqueFd() : fd_(-1) {}
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    UniqueFd(UniqueFd &&other) noexcept : fd_(other.release()) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ~UniqueFd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }
    // Closes now and gives close's result (0 when there was none): a writer whose data a
    // failed close can lose checks it.
    int Close() {
        const int fd = release();
        return fd >= 0 ? close(fd) : 0;
    }

  private:
    int fd_;
};

struct FreeDeleter {
    void operator()(void *p) const { free(p); }
};
// Memory from malloc, calloc, realloc or strdup.
template <typename T> using FreePtr = std::unique_ptr<T, FreeDeleter>;

struct FileCloser {
    void operator()(FILE *f) const { fclose(f); }
};
// A stream from fopen or fdopen (not one from popen: that one is closed by pclose).
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

struct DirCloser {
    void operator()(DIR *d) const { closedir(d); }
};
// A directory stream from opendir or fdopendir.
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// The entries scandir gives: fill names and count from its call (a negative count holds none);
// each entry and the array are freed at the end.
struct DirEntries {
    struct dirent **names = nullptr;
    int count = 0;
    DirEntries() = default;
    DirEntries(const DirEntries &) = delete;
    DirEntries &operator=(const DirEntries &) = delete;
    ~DirEntries() {
        for (int i = 0; i < count; ++i)
            free(names[i]);
        free(names);
    }
};

// Lends an owner's object to a C function that takes its address and may move it (a list or a
// hash that grows): once the call's full expression ends, the owner holds whatever the pointer
// then points to. Do not name the same owner elsewhere in that expression.
//     VLIBCSzListPush(vlibc::InOut(list), "entry");
template <class Owner> class InOut {
  public:
    explicit InOut(Owner &owner) : owner_(owner), raw_(owner.release()) {}
    ~InOut() { owner_.reset(raw_); }
    InOut(const InOut &) = delete;
    InOut &operator=(const InOut &) = delete;
    operator typename Owner::pointer *() { return &raw_; }

  private:
    Owner &owner_;
    typename Owner::pointer raw_;
};

} // namespace vlibc
