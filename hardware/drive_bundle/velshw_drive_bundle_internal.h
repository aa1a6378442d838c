// Pieces of the drive-bundle lookups that work on the database alone.
#pragma once

#include <velshw/drive_bundle.h>

#include <json-c/json.h>

namespace velshw {

// The drive attribute database: the root-owned working copy in /tmp, else the installed file
// (copied to the working copy). Null with the last error set.
json_object *DriveAttributeDbLoad();

// The model's object in the database (a new reference), or null with ERR_KEY_NOT_FOUND.
json_object *DriveAttributeDbModelLookup(json_object *db, const char *model);

// The configuration held by one model object: 0, 1 (not a bundle drive) or -1.
int DriveBundleModelConfFromObject(json_object *model, DRIVE_BUNDLE_MODEL_CONF **ppConf);

} // namespace velshw
