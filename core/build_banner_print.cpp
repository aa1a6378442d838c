// The banner line of the help output: a notice with the build year.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <vlibc/conf.h>

namespace {

// The texts are kept lowered by a fixed amount, one character per 32-bit word, and raised back
// only when printed.
template <size_t N> struct StoredText {
    std::array<uint32_t, N - 1> words;
    uint32_t amount;
};

template <size_t N> consteval StoredText<N> Store(const char (&text)[N], uint32_t amount) {
    StoredText<N> stored{};
    for (size_t i = 0; i + 1 < N; ++i)
        stored.words[i] = static_cast<unsigned char>(text[i]) - amount;
    stored.amount = amount;
    return stored;
}

constexpr auto kFirst = Store("Copyright (c) 2000-", 1);
constexpr auto kSecond = Store(" Vels Networks. All rights reserved.", 3);
static_assert(kFirst.words.size() == 19 && kSecond.words.size() == 36);

template <size_t N> void PrintStored(const StoredText<N> &stored) {
    for (uint32_t word : stored.words)
        putchar(static_cast<int>(word + stored.amount));
}

} // namespace

extern "C" void VLIBCBuildBannerPrint(void) {
    static const char kBuildDate[] = __DATE__;
    const char *blank = std::strrchr(kBuildDate, ' ');
    if (blank == nullptr)
        return;
    PrintStored(kFirst);
    fputs(blank + 1, stdout);
    PrintStored(kSecond);
    putchar('\n');
}
