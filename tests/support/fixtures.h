// Fixture files of a test's group: tests/<group>/fixtures/ (VELS_FIXTURES, set per test program).
#pragma once

#include <string>

namespace vels::test {

#ifdef VELS_FIXTURES
// The path of `relpath` under the group's fixtures ("disk_action/diskaction.xml").
inline std::string Fixture(const std::string &relpath) {
    return std::string(VELS_FIXTURES) + "/" + relpath;
}
#endif

} // namespace vels::test
