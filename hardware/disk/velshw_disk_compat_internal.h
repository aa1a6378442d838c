// Pieces of the compatibility lookup that work on the database alone, so that they can be
// tested without a disk.
#pragma once

#include <json-c/json.h>

namespace velshw {

// "build" or "build.nano", both non-negative decimal numbers that fit an int. 0 or -1.
int DiskCompatVersionParse(const char *text, int *build, int *nano);
// One non-negative decimal number that fits an int, blanks around it allowed. 0 or -1.
int DiskCompatNumberParse(const char *text, int *value);

// The model object of "disk_compatbility_info": the member named model, else the first member
// whose name, read as an extended case-insensitive expression, matches within model.
// 1 with *found set, 0 when no member fits, -1 when the member that fits is not an object.
int DiskCompatModelFind(json_object *info, const char *model, json_object **found);

// An enclosure name cut at its first "-" when only digits follow (the unit's number).
void DiskCompatUnitNumberCut(char *name);

// The verdict (0 to 3) for model and firmware in the database file, without the tests that ask
// the disk or the appliance.
int DiskCompatStatusFromDb(const char *dbPath, const char *model, const char *firmware, int build,
                           int nano);

} // namespace velshw
