// VELSRegexMatch: the library's one POSIX regular-expression matcher.
#include <velshw/drive_bundle.h>

#include <cstring>
#include <regex.h>

extern "C" int VELSRegexMatch(const char *szText, const char *szPattern, int cflags, int eflags,
                              int whole) {
    if (szPattern == nullptr)
        return 0;
    regex_t re;
    if (regcomp(&re, szPattern, cflags) != 0)
        return 0;
    int matched = 0;
    regmatch_t m[1];
    if (szText != nullptr && regexec(&re, szText, 1, m, eflags) == 0) {
        // Under REG_NOSUB no position is reported: a whole-text test cannot hold then.
        matched = !whole || ((cflags & REG_NOSUB) == 0 && m[0].rm_so == 0 &&
                             static_cast<size_t>(m[0].rm_eo) == strlen(szText));
    }
    regfree(&re);
    return matched;
}
