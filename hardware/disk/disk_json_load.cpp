// Bounded JSON reader shared by the compatibility and drive-attribute databases.
#include "velshw_json.h"

#include <vlibc/owners.hpp>
#include <vlibc/proc_query.h>

#include <cctype>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace velshw {

json_object *JsonLoadFd(int fd) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kJsonMaxBytes)
        return nullptr;
    std::string text;
    char chunk[65536];
    for (;;) {
        ssize_t n = VLIBCProcRead(fd, chunk, sizeof(chunk));
        if (n < 0)
            return nullptr;
        if (n == 0)
            break;
        text.append(chunk, static_cast<size_t>(n));
        // The file may grow after fstat: the bound holds for what is read.
        if (text.size() > static_cast<size_t>(kJsonMaxBytes))
            return nullptr;
    }
    json_tokener *tok = json_tokener_new_ex(JSON_TOKENER_DEFAULT_DEPTH);
    if (tok == nullptr)
        return nullptr;
    json_object *obj = json_tokener_parse_ex(tok, text.data(), static_cast<int>(text.size()));
    bool complete = json_tokener_get_error(tok) == json_tokener_success && obj != nullptr;
    size_t used = complete ? json_tokener_get_parse_end(tok) : 0;
    json_tokener_free(tok);
    if (!complete) {
        json_object_put(obj);
        return nullptr;
    }
    for (size_t i = used; i < text.size(); ++i) {
        if (!isspace(static_cast<unsigned char>(text[i]))) {
            json_object_put(obj);
            return nullptr;
        }
    }
    return obj;
}

json_object *JsonLoadFile(const char *path) {
    if (path == nullptr)
        return nullptr;
    vlibc::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    return JsonLoadFd(fd.get());
}

json_object *JsonMember(json_object *obj, const char *key, json_type type) {
    json_object *member = nullptr;
    if (obj == nullptr || !json_object_is_type(obj, json_type_object) ||
        !json_object_object_get_ex(obj, key, &member) || !json_object_is_type(member, type))
        return nullptr;
    return member;
}

} // namespace velshw
