// Shared pieces of the service configuration readers and writers.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <json-c/json.h>

#include <vlibc/error.h>
#include <vlibc/service.h>

#include "vlibc_log.h"

// Codes of the validation's access test: the file is missing / cannot be read.
#define ERR_SERVICECFG_NOT_EXIST 0x0700
#define ERR_SERVICECFG_ACCESS 0x8100

// Refuses an argument: logs the condition as the system writes it and records ERR_BAD_PARAMETERS.
#define VLIBC_SERVICECFG_INVALID_ARG(cond_text)                                                    \
    do {                                                                                           \
        VLIBC_LOG_ERR("Invaild Argument (%s)=[%d]\n", (cond_text), 0);                             \
        VLIBC_ERR_SET(ERR_BAD_PARAMETERS);                                                         \
    } while (0)

namespace vlibc::servicecfg {

using vlibc::JsonPtr;

// A name that ends up inside a path must stay one file name of the configuration directory.
bool ServiceNameIsSafe(const char *name);

// The path of one configuration file; false (error recorded) for a bad type or name, or a
// path that does not fit the stated buffer size.
bool ConfigPath(int type, const char *service, std::string &path, size_t bufferSize);

enum class ReadResult { Ok, ParseError, IoError };

// Parses text as a JSON value the way the file reader does (trailing text after the value
// is ignored). Null out for a parse failure or a JSON null.
JsonPtr ParseJson(std::string_view text);

// Reads and parses a whole file; IoError when the file cannot be opened or read (errno kept).
ReadResult ReadJsonFile(const char *path, JsonPtr &out);

// The checks of the default file's table on an already parsed root object; name is used in
// the log lines. true when every row passes.
bool CheckObject(json_object *root, const char *name);

// Lays the top-level members of overlay over base (overlay wins). Overlays that are not
// objects are ignored.
void Overlay(json_object *base, json_object *overlay);

// Run key of the "auto_start" and "pause" values (pause empty when absent). Values that
// do not fit the run key's 6-byte buffer are unknown. -1 (ERR_BAD_FORMAT) for an unknown value.
int RunkeyParse(std::string_view autoStart, std::string_view pause, SERVICE_RUNKEY *out);

// The string member key of the effective configuration of service: 1 and value set, 0 when
// absent, -1 on failure (error recorded).
int StringValueFetch(json_object *root, const char *key, std::string &value);

// One configuration-information kind.
struct InfoKind {
    int kind;
    const char *key;
    const char *parent; // null: the root object
    int type;           // the file written by the setter
};
const InfoKind *InfoKindFind(int kind);

} // namespace vlibc::servicecfg
