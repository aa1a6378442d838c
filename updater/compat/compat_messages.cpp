// The pre-check's message tables and its verdict file.
#include "updt_compat_internal.h"
#include "updt_log.h"
#include "updt_paths.h"

#include <vlibc/error.h>
#include <vlibc/file.h>
#include <vlibc/file_write.h>

#include <cctype>
#include <cstring>

namespace updt::compat {

std::string Messages::Text(const char *key, size_t size) const {
    std::string buf(size, '\0');
    if (VLIBCFileGetKeyValue(path_.c_str(), key, buf.data(), static_cast<int>(size), 0) <= 0) {
        UPDT_LOG_ERR("Failed to find key " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
        return "";
    }
    buf.resize(strlen(buf.c_str()));
    return buf;
}

std::string Fill(const std::string &text, const std::vector<std::string> &args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '%' && i + 1 < text.size()) {
            if (text[i + 1] == 's' && next < args.size()) {
                out += args[next++];
                i++;
                continue;
            }
            if (text[i + 1] == '%') {
                out += '%';
                i++;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool LanguageIsValid(const char *language) {
    size_t n = 0;
    for (; language[n] != '\0'; n++)
        if (!isalpha(static_cast<unsigned char>(language[n])) || n >= 7)
            return false;
    return n > 0;
}

void ReasonSet(const char *key, const std::string &value) {
    if (VLIBCFileSetKeyValue(UPDT_PATH_CUSTOMIZED_REASON, key, value.c_str(), nullptr) < 0)
        UPDT_LOG_ERR("Failed to set key value " VLIBC_ERR_FMT, VLIBC_ERR_ARGS);
}

std::string Cut(const std::string &text, size_t size) {
    return text.size() < size ? text : text.substr(0, size - 1);
}

std::string Paragraph(const Messages &m, const char *key, size_t size) {
    return Cut(m.Text(key, size) + "<br>", size);
}

} // namespace updt::compat
