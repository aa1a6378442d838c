// What the readers of the system's and of an update's version records share.
#pragma once

#include <cstdlib>

namespace updt::info {

// The texts of the version keys, in the sizes they are read with: a longer value does not fit
// and counts as missing.
struct VersionText {
    char major[4] = "";
    char minor[4] = "";
    char phase[16] = "";
    char build[8] = "";
};

// Sets the numbers of a version record (UPDT_SYSTEM_INFO or UPDT_PATCH_INFO) from the texts;
// false when they name no release (a build number of 0 or a version code below 100).
template <class Info> bool SetVersionNumbers(Info *info, const VersionText &text) {
    info->majorversion = static_cast<int>(strtol(text.major, nullptr, 10));
    info->minorversion = static_cast<int>(strtol(text.minor, nullptr, 10));
    info->buildphase = static_cast<int>(strtol(text.phase, nullptr, 10));
    info->buildnumber = static_cast<int>(strtol(text.build, nullptr, 10));
    info->versioncode = info->majorversion * 100 + info->minorversion % 100;
    return info->buildnumber != 0 && info->versioncode >= 100;
}

} // namespace updt::info
