// Steps of the space check that are tested on their own.
#pragma once

#include <cstdint>

namespace updt {

// The extraction needs more than twice neededKB free on one internal volume: 0 when it has
// it (or there are only external volumes), else UPDT_ERR_NO_SPACE with "extramsg" written.
int CheckVolumeSpace(uint64_t neededKB);

} // namespace updt
