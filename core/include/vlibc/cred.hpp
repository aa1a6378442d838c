// String-object forms of the credential switches (C++ callers only).
#pragma once

#include <string>

#include <vlibc/cred.h>

bool ResetCredentialsByName(const std::string &name, bool effective_only);
bool ResetCredentialsByExecutable(const std::string &path, bool follow_links);
bool CredentialsSwitchByName(const std::string &name, bool effective_only);
bool CredentialsSwitchByExecutable(const std::string &path, bool follow_links);
