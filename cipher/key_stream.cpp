// SPDX-License-Identifier: MIT
#include "cipher/key_stream.h"

#include <ctime>

namespace kalvex {

std::vector<char> g_keyAlphabet;

namespace {

// A linear congruential generator with the classic 15-bit output, so key two keeps the
// range 0..32767 whatever the C library's rand() would give.
std::uint32_t g_keyTwoState = 1;

}  // namespace

void SeedKeyTwoGenerator(std::uint32_t seed) { g_keyTwoState = seed; }

std::int64_t NextKeyTwo() {
    g_keyTwoState = g_keyTwoState * 1103515245u + 12345u;
    return static_cast<std::int64_t>((g_keyTwoState / 65536u) % 32768u);
}

void BuildKeyAlphabet() {
    g_keyAlphabet.clear();
    SeedKeyTwoGenerator(static_cast<std::uint32_t>(std::time(nullptr)));
    for (char c : kKeyAlphabetChars) {
        g_keyAlphabet.push_back(c);
    }
}

std::string MakeKeyStream(std::int64_t keyOne, std::int64_t keyTwo) {
    // Unsigned arithmetic: the product is defined to wrap, and signed overflow is not.
    const auto k1 = static_cast<std::uint64_t>(keyOne);
    const auto k2 = static_cast<std::uint64_t>(keyTwo);
    std::uint64_t n = k1 * k2 * k2 * kKeyMultiplier;

    // Fall back to the constant if start-up has not built the alphabet yet, rather than divide by
    // 0.
    const std::string_view alphabet =
        g_keyAlphabet.empty() ? kKeyAlphabetChars
                              : std::string_view(g_keyAlphabet.data(), g_keyAlphabet.size());
    const std::uint64_t base = alphabet.size();
    std::string stream;
    while (n != 0) {
        stream.push_back(alphabet[n % base]);
        n /= base;
    }
    return stream;
}

}  // namespace kalvex
