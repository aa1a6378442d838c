// The progress line: stage letter and value, padded with blanks so that it covers a longer
// earlier line without the file being truncated under a reader.
#include <updt/progress.h>

#include <cstdio>

#include "updt_paths.h"

namespace {
constexpr int kMaxProgress = 100;
}

extern "C" void UPDTSetProgress(char letter, int value) {
    if (value > kMaxProgress)
        value = kMaxProgress;
    char text[16];
    // The line is at most 15 characters; a longer one is cut, as the readers expect.
    if (snprintf(text, sizeof(text), "%c:%d:      ", letter, value) < 0)
        return;
    UPDTWriteFileLocked(UPDT_PATH_PROGRESS, text, 1);
}
