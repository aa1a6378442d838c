// A block that must run with root rights: the effective group and user ids are raised to 0 for
// its life and put back at its end, each change logged to the authentication facility.
#pragma once

#include <sys/types.h>

namespace velshw {

class RootSection {
  public:
    RootSection();
    ~RootSection();
    RootSection(const RootSection &) = delete;
    RootSection &operator=(const RootSection &) = delete;

  private:
    uid_t euid_;
    gid_t egid_;
};

} // namespace velshw
