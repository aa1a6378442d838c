// String-object forms of the credential switches (C++ callers only).
#pragma once

#include <string>

#include <sys/types.h>
#include <vlibc/cred.h>

bool ResetCredentialsByName(const std::string &name, bool effective_only);
bool ResetCredentialsByExecutable(const std::string &path, bool follow_links);
bool CredentialsSwitchByName(const std::string &name, bool effective_only);
bool CredentialsSwitchByExecutable(const std::string &path, bool follow_links);

namespace vlibc {

// A block that must run as root: its scope runs with effective user and group 0 and the
// caller's effective ids are put back at its end, each change to 0 and each failure logged to
// the authentication facility. A failed change is logged, errno is EPERM and the block runs
// with whatever ids the process has. The user is raised first: without an effective uid of 0
// the process may not take group 0; for the same reason it is raised again before the group
// is put back.
class RootSection {
  public:
    RootSection();
    ~RootSection();
    RootSection(const RootSection &) = delete;
    RootSection &operator=(const RootSection &) = delete;

  private:
    uid_t uid_;
    gid_t gid_;
};

} // namespace vlibc
