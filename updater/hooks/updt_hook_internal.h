// The parts of the pre-update hooks that tests drive on their own: the HA package's layouts,
// the peer preparation behind its role checks, the handler-script insertions, the poll wait.
#pragma once

#include <string>

namespace updt::hook {

struct HaLayout {
    const char *tool;    // the HA tool
    const char *ais;     // the package's message handler script
    const char *rsyncPw; // rsync's password-file option
};
extern const HaLayout kHaNew;
extern const HaLayout kHaOld;
// The new layout is the one with the package's INFO file.
bool HaNewLayout();

// The peer preparation of the handler-script hooks, for an active node of a running pair.
int PatchAisOnPeer(const HaLayout &layout, bool legacy);

// A sed command that inserts branch (shell lines) before the line holding pattern.
std::string SedInsertBefore(const std::string &pattern, const std::string &branch);
// The three insertions into the handler script.
std::string SedCheckPatch();
std::string SedStartPassive();
std::string SedUpdtPre();
// The branches they insert, as the script holds them afterwards (each line ended by sed).
const char *BranchCheckPatch();
const char *BranchStartPassive();
const char *BranchUpdtPre();

// The wait between two looks for the peer's answer (usleep; tests pass their own).
extern void (*PollSleep)(unsigned int microseconds);

} // namespace updt::hook
