#include "support/strings.h"

#include <cctype>

namespace vels::test {

std::vector<std::string> Entries(const VLIBSZLIST *list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count; ++i)
        out.emplace_back(VLIBCSzListGet(list, i));
    return out;
}

std::string Trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && (std::isspace(static_cast<unsigned char>(s[b])) || s[b] == '\0'))
        ++b;
    while (e > b && (std::isspace(static_cast<unsigned char>(s[e - 1])) || s[e - 1] == '\0'))
        --e;
    return s.substr(b, e - b);
}

std::string LabelledField(const std::string &out, const std::string &label) {
    size_t at = out.find("\n" + label);
    if (at == std::string::npos)
        return "";
    size_t start = at + 1 + label.size();
    return Trim(out.substr(start, out.find('\n', start) - start));
}

} // namespace vels::test
