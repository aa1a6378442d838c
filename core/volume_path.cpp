// Volume paths: kind and number of a volume path, and the volume root of any path.
#include "vlibc_log.h"

#include <vlibc/error.h>
#include <vlibc/volume.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Reads the decimal number at the start of s (at least one digit, fitting an int) and moves s
// past it.
bool TakeNumber(std::string_view &s, int &value) {
    if (s.empty() || s.front() < '0' || s.front() > '9')
        return false; // no sign, no blanks: only digits make a volume number
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end == s.data())
        return false;
    s.remove_prefix(static_cast<size_t>(end - s.data()));
    return true;
}

bool TakePrefix(std::string_view &s, std::string_view prefix) {
    if (!s.starts_with(prefix))
        return false;
    s.remove_prefix(prefix.size());
    return true;
}

// A volume number ends the path or is followed by "/": "/volume1abc" and "/volume1.snap_x" are
// not under "/volume1".
bool NumberEnds(std::string_view rest) {
    return rest.empty() || rest.front() == '/';
}

// "<prefix><n>" followed by "/" or the end.
bool MatchNumbered(std::string_view s, std::string_view prefix, int &n) {
    return TakePrefix(s, prefix) && TakeNumber(s, n) && NumberEnds(s);
}

// "<prefix><a>-<b>" followed by "/" or the end.
bool MatchPair(std::string_view s, std::string_view prefix, int &a, int &b) {
    return TakePrefix(s, prefix) && TakeNumber(s, a) && TakePrefix(s, "-") && TakeNumber(s, b) &&
           NumberEnds(s);
}

bool SetRoot(VOLUME_ROOT_INFO *root, int kind, const std::string &path) {
    if (path.size() >= sizeof(root->szRoot))
        return false; // a root the record cannot hold is no root at all
    snprintf(root->szRoot, sizeof(root->szRoot), "%s", path.c_str());
    root->kind = kind;
    return true;
}

std::string Num(int n) {
    return std::to_string(n);
}

bool FindRoot(std::string_view path, VOLUME_ROOT_INFO *root) {
    int a = 0, b = 0, c = 0;
    std::string_view s = path;
    if (TakePrefix(s, "/volume") && TakeNumber(s, a) && TakePrefix(s, ".snap_") &&
        TakeNumber(s, b) && NumberEnds(s))
        return SetRoot(root, VOLUME_KIND_INTERNAL, "/volume" + Num(a) + ".snap_" + Num(b));
    if (MatchNumbered(path, "/volume", a))
        return SetRoot(root, VOLUME_KIND_INTERNAL, "/volume" + Num(a));
    if (MatchNumbered(path, "/volumeGluster", a))
        return SetRoot(root, VOLUME_KIND_GLUSTER, "/volumeGluster" + Num(a));
    if (MatchNumbered(path, "/volumeX", a))
        return SetRoot(root, VOLUME_KIND_X, "/volumeX" + Num(a));

    // "/volumeUSB<a>/..." and "/volumeSATA<a>/...": a share directory below the numbered root.
    struct External {
        std::string_view prefix;
        std::string_view share;
        int kind;
        bool exactName;
    };
    static constexpr External kExternal[] = {
        {"/volumeUSB", "usbshare", VOLUME_KIND_USB, false},
        {"/volumeSATA", "satashare", VOLUME_KIND_SATA, true},
    };
    for (const auto &e : kExternal) {
        s = path;
        if (!(TakePrefix(s, e.prefix) && TakeNumber(s, a) && TakePrefix(s, "/")))
            continue;
        std::string base = std::string(e.prefix) + Num(a) + "/";
        std::string_view share = s;
        if (MatchPair(share, e.share, b, c))
            return SetRoot(root, e.kind, base + std::string(e.share) + Num(b) + "-" + Num(c));
        std::string_view name = s.substr(0, s.find('/'));
        if (!name.empty() && (e.exactName ? name == e.share : name.starts_with(e.share)))
            return SetRoot(root, e.kind, base + std::string(name));
    }

    s = path;
    if (TakePrefix(s, "/volumeSATA/satashare")) {
        if (MatchPair(path, "/volumeSATA/satashare", b, c))
            return SetRoot(root, VOLUME_KIND_SATA, "/volumeSATA/satashare" + Num(b) + "-" + Num(c));
        return SetRoot(root, VOLUME_KIND_SATA, "/volumeSATA/satashare");
    }
    return false;
}

} // namespace

extern "C" int VLIBVolumePathParse(const char *szPath, int *pVolNum, int *pVolKind) {
    if (szPath == nullptr || pVolNum == nullptr || pVolKind == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    struct Prefix {
        std::string_view text;
        int kind;
    };
    static constexpr Prefix kPrefixes[] = {
        {"/volumeX", VOLUME_KIND_X},       {"/volumeUSB", VOLUME_KIND_USB},
        {"/volumeSATA", VOLUME_KIND_SATA}, {"/volumeGluster", VOLUME_KIND_GLUSTER},
        {"/volume", VOLUME_KIND_INTERNAL},
    };
    std::string_view path(szPath);
    for (const auto &p : kPrefixes) {
        std::string_view rest = path;
        if (!TakePrefix(rest, p.text))
            continue;
        int num = 0;
        const bool hasDigits = !rest.empty() && rest.front() >= '0' && rest.front() <= '9';
        std::string_view afterNum = rest;
        if (hasDigits && !TakeNumber(afterNum, num))
            break; // too large for a volume number
        if ((p.kind == VOLUME_KIND_INTERNAL || p.kind == VOLUME_KIND_X) && !NumberEnds(afterNum))
            break;
        *pVolNum = num;
        *pVolKind = p.kind;
        return 1;
    }
    VLIBC_LOG_DEBUG("NOT supported volume path: %s", szPath);
    return 0;
}

extern "C" int VLIBVolumePathRootGet(const char *szPath, VOLUME_ROOT_INFO *pRoot) {
    if (szPath == nullptr || pRoot == nullptr)
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    try {
        return FindRoot(szPath, pRoot) ? 0 : -1;
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
}
