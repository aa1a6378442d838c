// Pre-update hook on the active node of an HA pair: the peer takes this node's setting of the
// KPTI mitigation, asked for over the cluster's message channel.
#include <updt/hook.h>
#include <velsha/ha.h>
#include <vlibc/file.h>
#include <vlibc/owners.hpp>
#include <vlibc/proc.h>
#include <vlibc/service.h>

#include "updt_file.h"
#include "updt_hook_internal.h"
#include "updt_log.h"
#include "updt_paths.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <json-c/json.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updt::hook {

void (*PollSleep)(unsigned int microseconds) = [](unsigned int us) { usleep(us); };

} // namespace updt::hook

namespace {

constexpr int kPolls = 42;
constexpr unsigned kPollWaitUs = 250000;

using Json = vlibc::JsonPtr;

// The boolean member key of object, or -1 when there is none.
int JsonBool(json_object *object, const char *key) {
    json_object *member = nullptr;
    if (object == nullptr || !json_object_is_type(object, json_type_object) ||
        !json_object_object_get_ex(object, key, &member) ||
        !json_object_is_type(member, json_type_boolean))
        return -1;
    return json_object_get_boolean(member) ? 1 : 0;
}

// The local setting: 1 enabled, 0 disabled, -1 when it cannot be read.
int LocalKpti() {
    vlibc::UniquePipe p(VLIBCProcPopenl(UPDT_TOOL_WEBAPI, "r", "--exec",
                                        "api=VELS.Core.Hardware.SpectreMeltdown", "method=get",
                                        "version=1", nullptr));
    if (!p) {
        UPDT_LOG_ERR("Failed to get KPTI setting");
        return -1;
    }
    vlibc::FreePtr<char> out;
    if (UPDTReadStreamAll(p.get(), vlibc::InOut(out)) == 0) {
        UPDT_LOG_ERR("Failed to read process output");
        return -1;
    }
    Json reply(json_tokener_parse(out.get()));
    out.reset();
    json_object *data = nullptr;
    int enabled = -1;
    if (reply && json_object_is_type(reply.get(), json_type_object) &&
        json_object_object_get_ex(reply.get(), "data", &data))
        enabled = JsonBool(data, "enable_spectre_meltdown_mitigation");
    if (enabled < 0)
        UPDT_LOG_ERR("Failed to check KPTI resposne");
    return enabled;
}

} // namespace

extern "C" int UPDTFormat512(char *buffer, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(buffer, 512, format, ap);
    va_end(ap);
    return n < 0 || n >= 512 ? -1 : n;
}

extern "C" int UPDTHASetRemoteKPTI(bool enable) {
    const bool newLayout = updt::hook::HaNewLayout();
    char name[1024] = {};
    {
        vlibc::UniquePipe p(VLIBCProcPopenl(newLayout ? UPDT_TOOL_HA_LINK_NEW : UPDT_TOOL_HA_OLD,
                                            "r", "--remote-name", nullptr));
        if (!p || VLIBCProcFgets(name, sizeof name, p.get()) == nullptr || name[0] == '\0' ||
            name[0] == '\n') {
            UPDT_LOG_ERR("Failed to get remote host name");
            UPDT_LOG_ERR("Failed to get remote hostname");
            return 0;
        }
        // The line end goes; a name printed without one stays whole.
        const size_t len = strlen(name);
        if (name[len - 1] == '\n')
            name[len - 1] = '\0';
    }
    char request[512];
    if (UPDTFormat512(request,
                      "API_REQ %8d--exec api=VELS.Core.Hardware.SpectreMeltdown method=set "
                      "version=1 enable_spectre_meltdown_mitigation=%s",
                      static_cast<int>(getpid()), enable ? "true" : "false") < 0) {
        UPDT_LOG_ERR("Buffer too small");
        return 0;
    }
    char answer[512];
    if (UPDTFormat512(answer, UPDT_FMT_HA_WEBAPI_RETURN, static_cast<int>(getpid())) < 0) {
        UPDT_LOG_ERR("Buffer too small");
        return 0;
    }
    // An answer left by an earlier process with the same pid must not pass for the peer's.
    unlink(answer);
    if (VLIBCExecl(newLayout ? UPDT_TOOL_CRM_NODE_NEW : UPDT_TOOL_CRM_NODE_OLD, PROC_FORK_STD,
                   "--node", name, "--mesg", request, nullptr) != 0) {
        UPDT_LOG_ERR("Command failure");
        return 0;
    }
    bool arrived = false;
    for (int i = 0; i < kPolls && !arrived; i++) {
        arrived = updt::RegularFileEntry(answer);
        if (!arrived && i + 1 < kPolls)
            updt::hook::PollSleep(kPollWaitUs);
    }
    if (!arrived) {
        UPDT_LOG_ERR("No response: %s", answer);
        return 0;
    }
    vlibc::UniqueFile f(fopen(answer, "re"));
    if (!f) {
        UPDT_LOG_ERR("Can't open remote response file: %s", answer);
        return 0;
    }
    vlibc::FreePtr<char> text;
    if (UPDTReadStreamAll(f.get(), vlibc::InOut(text)) == 0) {
        UPDT_LOG_ERR("Can't read remote response: %s", answer);
        return 0;
    }
    Json reply(json_tokener_parse(text.get()));
    text.reset();
    if (JsonBool(reply.get(), "success") != 1) {
        UPDT_LOG_ERR("WebAPI failure: %s", answer);
        return 0;
    }
    return 1;
}

extern "C" int UPDTHookSyncKPTI(void) {
    if (HAIsRunning() != 1 || HAIsRoleActive() != 1)
        return 0;
    UPDT_LOG_ERR("Start synchronizing KPTI setting");
    if (HAIsBinding() == 0) {
        UPDT_LOG_ERR("Cluster without passive server, skip synchronizing KPTI setting");
        return 0;
    }
    if (VLIBCFileCheckKeyValue(VLIBC_PATH_VELSINFO_CONF, "support_spectre_meltdown_mitigation",
                               "yes") != 1) {
        UPDT_LOG_ERR("Do not support KPTI");
        return 0;
    }
    UPDT_LOG_ERR("Retrieving KPTI setting");
    const int enabled = LocalKpti();
    if (enabled < 0) {
        UPDT_LOG_ERR("Failed to get local KPTI setting");
        return -1;
    }
    UPDT_LOG_ERR("KPTI setting: %s", enabled ? "enabled" : "disabled");
    UPDT_LOG_ERR("Setting remote KPTI");
    if (!UPDTHASetRemoteKPTI(enabled == 1)) {
        UPDT_LOG_ERR("Failed to set remote KPTI");
        return -1;
    }
    UPDT_LOG_ERR("Succeeded in synchronizing KPTI setting");
    return 0;
}

extern "C" size_t UPDTReadStreamAll(FILE *stream, char **out) {
    if (stream == nullptr || out == nullptr || *out != nullptr) {
        UPDT_LOG_ERR("Bad parameters");
        return 0;
    }
    constexpr size_t kBlock = 1024;
    size_t cap = kBlock, len = 0;
    vlibc::FreePtr<char> buf(static_cast<char *>(calloc(cap, 1)));
    if (!buf) {
        UPDT_LOG_ERR("Can't calloc: %m");
        return 0;
    }
    for (;;) {
        size_t n = fread(buf.get() + len, 1, kBlock, stream);
        len += n;
        if (n == kBlock) {
            char *grown = static_cast<char *>(realloc(buf.get(), cap + kBlock));
            if (grown == nullptr) {
                UPDT_LOG_ERR("Can't realloc: %m");
                return 0;
            }
            (void)buf.release(); // moved by realloc
            buf.reset(grown);
            cap += kBlock;
            continue;
        }
        if (ferror(stream)) {
            UPDT_LOG_ERR("Can't read from pipe: %m");
            return 0;
        }
        break;
    }
    buf.get()[len] = '\0';
    if (char *shrunk = static_cast<char *>(realloc(buf.get(), len + 1))) {
        (void)buf.release(); // moved by realloc
        buf.reset(shrunk);
    }
    *out = buf.release();
    return len + 1;
}
