// VLIBCFileGetPair: every key=value pair of a settings file.
#include "settings_line.h"
#include "settings_reader.h"

#include <vlibc/error.h>
#include <vlibc/file.h>

#include <new>
#include <string>

using namespace vlibc::settings;

extern "C" int VLIBCFileGetPair(const char *path, VLIBSZHASH **pHash) {
    if (path == nullptr || pHash == nullptr || *pHash == nullptr) {
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);
        return -1;
    }
    LineReader reader(path);
    if (!reader.IsOpen()) {
        VLIBC_ERR_SET(ERR_OPEN_FAILED);
        return -1;
    }
    try {
        std::string key, value;
        std::string_view line;
        while (reader.Next(line)) {
            if (IsCommentLine(line))
                continue;
            auto pair = SplitPair(line);
            if (!pair)
                continue;
            key.assign(pair->key);
            value.assign(pair->value);
            if (VLIBCSzHashSetValue(pHash, key.c_str(), value.c_str()) < 0)
                return -1;
        }
    } catch (const std::bad_alloc &) {
        VLIBC_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (reader.Failed()) {
        VLIBC_ERR_SET(ERR_READ_FAILED);
        return -1;
    }
    return (*pHash)->count;
}
