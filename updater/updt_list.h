// Owned string lists handed to the library functions that may grow them.
#pragma once

#include <vlibc/list.h>

namespace updt {

// Runs fill(VLIBSZLIST **) on the owned list; a list that fill grows into a new allocation
// stays owned. fill's result.
template <typename Fill> int Filled(vlibc::SzListPtr &owned, Fill fill) {
    VLIBSZLIST *list = owned.release();
    const int rc = fill(&list);
    owned.reset(list);
    return rc;
}

} // namespace updt
