// Small helpers for the settings-writer tests.
#pragma once

#include <vlibc/hash.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vels::test {

using HashPtr = vlibc::SzHashPtr;

inline HashPtr MakeHash(const std::vector<std::pair<std::string, std::string>> &pairs) {
    VLIBSZHASH *h = VLIBCHashAlloc(0);
    for (const auto &[k, v] : pairs)
        EXPECT_GE(VLIBCSzHashSetValue(&h, k.c_str(), v.c_str()), 0) << k;
    return HashPtr(h);
}

// The live keys in slot order.
inline std::vector<std::string> HashKeys(const VLIBSZHASH *h) {
    std::vector<std::string> keys;
    for (int i = 0; i < h->buckets; ++i)
        if (h->slots[i].key != nullptr)
            keys.emplace_back(h->slots[i].key);
    return keys;
}

// Runs fn in a child that is killed after 10 s, so a writer that blocks fails the test instead
// of hanging it. The child's exit status, or -1 when it did not exit normally.
inline int InChild(const std::function<int()> &fn) {
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        _exit(fn());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace vels::test
