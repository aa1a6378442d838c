// Owner of one file descriptor, for the libraries' own sources (not part of any public header).
#pragma once

#include <unistd.h>

namespace vlibc {

// Closes the descriptor it was given (when there is one: a negative value is none).
class UniqueFd {
  public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() {
        if (fd_ >= 0)
            close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

} // namespace vlibc
