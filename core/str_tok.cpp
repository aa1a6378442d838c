// Splitting strings into string lists.
#include <vlibc/error.h>
#include <vlibc/str.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vlibc/owners.hpp>

namespace {
using CharPtr = vlibc::FreePtr<char>;
} // namespace

extern "C" char *VLIBCStrTokNext(char **cursor, const char *delimiters) {
    if (cursor == nullptr || *cursor == nullptr || delimiters == nullptr) {
        return nullptr;
    }
    char *token;
    do {
        token = strsep(cursor, delimiters);
    } while (token != nullptr && *token == '\0');
    return token;
}

namespace {

// Pushes every token that next cuts from a copy of string onto *pList; the count, or -1.
template <class Next>
int PushTokens(const char *string, const char *delimiters, VLIBSZLIST **pList, Next next) {
    if (string == nullptr || delimiters == nullptr || pList == nullptr || *pList == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    CharPtr copy(strdup(string));
    if (!copy)
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    int count = 0;
    char *cursor = copy.get();
    while (char *token = next(&cursor, delimiters)) {
        if (VLIBCSzListPush(pList, token) < 0) {
            return -1;
        }
        ++count;
    }
    return count;
}

} // namespace

extern "C" int VLIBCStrTok(const char *string, const char *delimiters, VLIBSZLIST **pList) {
    // Runs of delimiters count as one: no empty tokens.
    return PushTokens(string, delimiters, pList, VLIBCStrTokNext);
}

extern "C" int VLIBCStrSep(const char *string, const char *delimiters, VLIBSZLIST **pList) {
    // Every delimiter ends a token, so empty ones are kept.
    return PushTokens(string, delimiters, pList, strsep);
}

extern "C" int VLIBCStrSepPair(const char *line, VLIBSZLIST **pList) {
    if (line == nullptr || pList == nullptr || *pList == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    CharPtr copy(strdup(line));
    if (!copy)
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    char *equals = std::strchr(copy.get(), '=');
    if (equals == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    *equals = '\0';
    char *key = copy.get();
    char *value = equals + 1;
    if (VLIBCStrTrimSpace(key, nullptr) <= 0)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    VLIBCStrTrimSpace(value, nullptr);
    if (VLIBCSzListPush(pList, key) < 0 || VLIBCSzListPush(pList, value) < 0) {
        return -1;
    }
    return 0;
}
