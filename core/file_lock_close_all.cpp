// Closing the lock files of the calling thread's lock table (in a child before it runs a tool).
#include <vlibc/lock.h>
#include <vlibc/proc.h>

#include <cstdio>

extern "C" int VLIBCFileLockCloseAll(void) {
    VLIBC_FILE_LOCK *table = VLIBCFileLockTableGet();
    if (table == nullptr)
        return -1;
    int result = 0;
    // Every entry up to the table's end: a free entry may sit before held ones.
    for (VLIBC_FILE_LOCK *e = table; e->type != 0; ++e) {
        e->count = 0;
        e->mode = 0;
        if (e->stream != nullptr) {
            if (fclose(e->stream) != 0)
                result = -1;
            e->stream = nullptr;
        }
    }
    return result;
}
