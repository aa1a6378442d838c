/* System services and their JSON configuration files: the default file shipped with the system,
 * an override file and a run-time file, merged into a service's effective configuration. */
#ifndef VLIBC_SERVICE_H
#define VLIBC_SERVICE_H

#include <vlibc/cdefs.h>
#include <vlibc/list.h>

VLIBC_BEGIN_DECLS

/* json-c's object (json_object in <json-c/json.h>). */
struct json_object;

/* Configuration file types. */
typedef enum _tag_SERVICECFG_TYPE {
    SERVICECFG_TYPE_DEFAULT = 0,  /* "/usr/vels/etc/velsservice.d/%s.cfg" */
    SERVICECFG_TYPE_OVERRIDE = 1, /* "/usr/vels/etc/velsservice.override/%s.cfg" */
    SERVICECFG_TYPE_RUNTIME = 2   /* "/run/velsservice/service/%s.cfg" */
} SERVICECFG_TYPE;

/* Configuration-information kinds: one list of strings each. Single bits, compared for equality
 * (a combination is not a kind). */
typedef enum _tag_SERVICECFG_INFO {
    SERVICECFG_INFO_VOLUME = 0x001,           /* "required_resource"."volume" */
    SERVICECFG_INFO_SHARE = 0x002,            /* "required_resource"."share" */
    SERVICECFG_INFO_UPSTART = 0x004,          /* "init_job_map"."upstart" */
    SERVICECFG_INFO_SYSV = 0x008,             /* "init_job_map"."sysv" */
    SERVICECFG_INFO_REQUIRED_SERVICE = 0x010, /* "required_velsservice" */
    SERVICECFG_INFO_CONFLICT_SERVICE = 0x020, /* "conflict_velsservice" */
    SERVICECFG_INFO_FIREWALL_SECTION = 0x040, /* "firewall_section_map" */
    SERVICECFG_INFO_CUSTOM = 0x080,           /* "custom" of the root, in the run-time file */
    SERVICECFG_INFO_REQUEST_SERVICE = 0x100   /* "request_service" */
} SERVICECFG_INFO;

/* Run keys. */
typedef enum _tag_SERVICE_RUNKEY {
    SERVICE_RUNKEY_AUTO_START = 1,
    SERVICE_RUNKEY_NO = 2,
    SERVICE_RUNKEY_PAUSE = 3
} SERVICE_RUNKEY;

/* The path of a configuration file of type (SERVICECFG_TYPE_*), cut to cbPath. 0 or -1.
 * Service names holding "/", and "." and "..", are refused. */
int VLIBServiceCfgConfigPathGet(int type, const char *szServ, char *szPath, int cbPath);

/* 0 when the file is a JSON object that passes the default file's checks, else -1. */
int VLIBServiceCfgValidate(const char *szPath);

/* Appends the full path of every valid default file to *ppList; invalid ones are moved to the
 * "error" subdirectory. 0 or -1. */
int VLIBServiceCfgEnum(VLIBSZLIST **ppList);
/* Appends the name of every service with a valid default file. 0 or -1. */
int VLIBServiceEnum(VLIBSZLIST **ppList);

/* One file's object (new reference, release with json_object_put), or NULL. */
struct json_object *VLIBServiceCfgRootObjectGetByType(const char *szServ, int type);
/* The effective configuration: the default file with the override file and then the run-time
 * file laid over it member by member (new reference), or NULL. */
struct json_object *VLIBServiceCfgRootObjectGet(const char *szServ);

/* Replaces the file at szPath with the object (a new file renamed over it, mode 0644). 0 or -1. */
int VLIBServiceCfgRootObjectSet(const char *szPath, struct json_object *pObj);
int VLIBServiceCfgRootObjectSetByType(const char *szServ, struct json_object *pObj, int type);

/* 1 and the string (cut to cbValue) when key of the effective configuration is a string, 0 when
 * it is absent, -1 on failure (ERR_BAD_FORMAT when it is not a string). */
int VLIBServiceCfgStringValueGet(const char *szServ, const char *szKey, char *szValue, int cbValue);

/* 0 and the run key from "auto_start" and "pause", or -1. */
int VLIBServiceCfgRunkeyGet(const char *szServ, SERVICE_RUNKEY *pRunKey);

/* 1 when the run key is auto start or pause, else 0. */
int VLIBServiceIsEnabled(const char *szService);
/* 1 when "is_package" is exactly "yes", else 0. */
int VLIBServiceIsPackage(const char *szService);

/* Appends the string elements of the array member szKey of pObj that *ppList does not hold yet.
 * The list's count afterwards; 0 when the member is absent or not an array; -1 on failure. */
int VLIBServiceCfgListGetFromArray(struct json_object *pObj, const char *szKey,
                                   VLIBSZLIST **ppList);

/* Appends the strings of the kind's array of the effective configuration. 0 or -1. */
int VLIBServiceCfgConfigInfoGet(const char *szServ, int kind, VLIBSZLIST **ppList);
/* Replaces the kind's array in the kind's file with the list (NULL or empty: removes it); a
 * required list of the default file is never removed. 0 or -1. */
int VLIBServiceCfgConfigInfoSet(const char *szServ, int kind, const VLIBSZLIST *pList);

VLIBC_END_DECLS

#ifdef __cplusplus
#include <json-c/json.h>
#include <memory>
namespace vlibc {
// The one owner of a json-c object reference (and of a json-c parser) for C++ callers.
struct JsonPut {
    void operator()(json_object *obj) const { json_object_put(obj); }
};
using JsonPtr = std::unique_ptr<json_object, JsonPut>;
struct JsonTokenerFree {
    void operator()(json_tokener *tok) const { json_tokener_free(tok); }
};
using JsonTokenerPtr = std::unique_ptr<json_tokener, JsonTokenerFree>;
} // namespace vlibc
#endif

#endif
