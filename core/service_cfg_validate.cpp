// Reading a configuration file as JSON and checking a default file against its table of keys.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <vlibc/owners.hpp>
#include <vlibc/service.h>

#include "service_cfg.h"

namespace vlibc::servicecfg {

namespace {

struct Row {
    const char *key;
    const char *parent; // null: the root object
    json_type type;
    bool required;
};

// Tested in this order; the first failing row ends the check.
constexpr Row kRows[] = {
    {"service_name", nullptr, json_type_string, false},
    {"user_controllable", nullptr, json_type_string, false},
    {"support_one_click_enable", nullptr, json_type_string, false},
    {"auto_start", nullptr, json_type_string, true},
    {"volume", "required_resource", json_type_array, false},
    {"share", "required_resource", json_type_array, false},
    {"custom", "required_resource", json_type_array, false},
    {"init_job_map", nullptr, json_type_object, true},
    {"upstart", "init_job_map", json_type_array, true},
    {"sysv", "init_job_map", json_type_array, false},
    {"required_velsservice", nullptr, json_type_array, false},
    {"conflict_velsservice", nullptr, json_type_array, false},
    {"firewall_section_map", nullptr, json_type_array, false},
    {"status_hook", nullptr, json_type_string, false},
    {"start_hook", nullptr, json_type_string, false},
    {"stop_hook", nullptr, json_type_string, false},
    {"restart_hook", nullptr, json_type_string, false},
    {"reload_hook", nullptr, json_type_string, false},
    {"display_name", nullptr, json_type_string, false},
    {"skip_bootup_check", nullptr, json_type_string, false},
    {"request_service", nullptr, json_type_array, false},
    {"set_start_on_bootup", nullptr, json_type_string, false},
    {"set_stop_on_bootup", nullptr, json_type_string, false},
};

bool CheckRow(json_object *root, const Row &row) {
    json_object *parent = root;
    if (row.parent != nullptr) {
        if (!json_object_object_get_ex(root, row.parent, &parent)) {
            if (!row.required)
                return true;
            VLIBC_LOG_ERR("required object [%s] is not exist", row.parent);
            return false;
        }
        if (!json_object_is_type(parent, json_type_object)) {
            VLIBC_LOG_ERR("[%s] is not a json type object", row.parent);
            return false;
        }
    }
    json_object *value = nullptr;
    if (!json_object_object_get_ex(parent, row.key, &value)) {
        if (!row.required)
            return true;
        VLIBC_LOG_ERR("required key [%s] not exist", row.key);
        return false;
    }
    if (!json_object_is_type(value, row.type)) {
        VLIBC_LOG_ERR("[%s] json type is not correct", row.key);
        return false;
    }
    if (row.type == json_type_array && json_object_array_length(value) == 0) {
        VLIBC_LOG_ERR("[%s] json array is empty", row.key);
        return false;
    }
    return true;
}

} // namespace

bool CheckObject(json_object *root, const char *name) {
    // A root that is not an object holds no members: its first required row reports it.
    bool ok = true;
    for (const Row &row : kRows) {
        if (!ok)
            break;
        ok = CheckRow(root, row);
    }
    if (!ok) {
        VLIBC_LOG_ERR("[%s] CheckFromat failed", name);
        VLIBC_ERR_SET(ERR_BAD_FORMAT);
    }
    return ok;
}

JsonPtr ParseJson(std::string_view text) {
    vlibc::JsonTokenerPtr tok(json_tokener_new_ex(JSON_TOKENER_DEFAULT_DEPTH));
    if (!tok || text.size() >= static_cast<size_t>(INT32_MAX))
        return nullptr;
    // The text is complete: hand the tokener its terminating zero as well, so a value that
    // runs to the very end (a number) is finished rather than left waiting for more.
    std::string buffer(text);
    JsonPtr obj(
        json_tokener_parse_ex(tok.get(), buffer.c_str(), static_cast<int>(text.size()) + 1));
    if (json_tokener_get_error(tok.get()) != json_tokener_success)
        return nullptr;
    return obj;
}

ReadResult ReadJsonFile(const char *path, JsonPtr &out) {
    out.reset();
    vlibc::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd)
        return ReadResult::IoError;
    std::string text;
    char chunk[8192];
    for (;;) {
        ssize_t n = read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int saved = errno;
            fd.reset();
            errno = saved;
            return ReadResult::IoError;
        }
        if (n == 0)
            break;
        text.append(chunk, static_cast<size_t>(n));
    }
    fd.reset();
    out = ParseJson(text);
    return out ? ReadResult::Ok : ReadResult::ParseError;
}

} // namespace vlibc::servicecfg

extern "C" int VLIBServiceCfgValidate(const char *szPath) {
    using namespace vlibc::servicecfg;
    if (szPath == nullptr) {
        VLIBC_LOG_ERR("Bad Parameters.");
        return VLIBC_ERR_FAIL(ERR_BAD_PARAMETERS);
    }
    if (access(szPath, R_OK) != 0)
        return VLIBC_ERR_FAIL(errno == ENOENT ? ERR_SERVICECFG_NOT_EXIST : ERR_SERVICECFG_ACCESS);
    try {
        JsonPtr root;
        ReadResult read = ReadJsonFile(szPath, root);
        if (read != ReadResult::Ok) {
            // A file that could not be read (a failing disk) is not known to be malformed: the
            // enumeration must not move it aside for that. A directory is no file at all.
            bool unreadable = read == ReadResult::IoError && errno != EISDIR;
            VLIBC_LOG_ERR("[%s] is not a json format file.", szPath);
            return VLIBC_ERR_FAIL(unreadable ? ERR_READ_FAILED : ERR_BAD_FORMAT);
        }
        return CheckObject(root.get(), szPath) ? 0 : -1;
    } catch (const std::bad_alloc &) {
        return VLIBC_ERR_FAIL(ERR_OUT_OF_MEMORY);
    }
}
