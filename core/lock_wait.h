// The polled wait shared by the lock functions: steps of 50 ms, counted in units of 10 ms,
// up to a time-out in seconds (0: one try only, -1: no limit).
#pragma once

#include <cstdint>
#include <unistd.h>

namespace vlibc {

class LockWait {
  public:
    explicit LockWait(int timeoutSeconds) : limit_(static_cast<int64_t>(timeoutSeconds) * 100) {}

    // Sleeps before the next try; false when no further try is allowed.
    bool Next() {
        if (limit_ == 0)
            return false;
        usleep(50000);
        waited_ += 5;
        return !(waited_ > limit_ && limit_ != -100);
    }

  private:
    int64_t limit_;
    int64_t waited_ = 0;
};

} // namespace vlibc
