// VLIBCFileGetPair: every key=value pair of a settings file.
#include "settings_line.h"
#include "settings_reader.h"

#include <vlibc/error.h>
#include <vlibc/file.h>

#include <string>

using namespace vlibc::settings;

// Hands each line that is not a comment to StorePair to fill the caller's existing hash, and
// returns -1 if the pass fails.
extern "C" int VLIBCFileGetPair(const char *path, VLIBSZHASH **pHash) {
    if (path == nullptr || pHash == nullptr || *pHash == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    std::string key, value;
    const int rc = ForEachLine(path, VLIBC_SETTINGS_SITE, [&](std::string_view line) {
        return IsCommentLine(line) ? Step::Next
                                   : StorePair(line, key, value, pHash, VLIBC_SETTINGS_SITE);
    });
    // This is the count of the whole hash, including entries it held before the call.
    return rc < 0 ? -1 : (*pHash)->count;
}
