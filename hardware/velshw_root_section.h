// A block that must run as root: the effective group and user ids are raised to 0 when they
// are not, each change logged to the authentication facility, and put back at the end.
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
