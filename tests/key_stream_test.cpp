// SPDX-License-Identifier: MIT
#include "cipher/key_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>

namespace kalvex {
namespace {

// Checks the key code three ways: the alphabet's content, exact streams for fixed key pairs, and
// properties that hold over a grid of pairs. A stream is the product 73856093 * keyOne * keyTwo^2,
// taken mod 2^64 and written in base 70, lowest digit first. The generator keeps its state between
// calls, so its test seeds it again before replaying.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(KeyAlphabet, HoldsSeventyDistinctPrintableCharactersInFixedOrder) {
    // Read before the explicit build below, so the alphabet must already be filled by then.
    ASSERT_EQ(g_keyAlphabet.size(), 70u);
    EXPECT_EQ(std::string(g_keyAlphabet.begin(), g_keyAlphabet.end()), kKeyAlphabetChars);
    EXPECT_EQ(std::set<char>(g_keyAlphabet.begin(), g_keyAlphabet.end()).size(), 70u);
    for (char c : g_keyAlphabet) {
        EXPECT_TRUE(c > 0x20 && c < 0x7F) << int(c);
    }
    BuildKeyAlphabet();  // a second build gives the same, not twice as many
    EXPECT_EQ(g_keyAlphabet.size(), 70u);
}

struct KeyStreamCase {
    std::int64_t keyOne;
    std::int64_t keyTwo;
    const char* expected;
};

// GoogleTest finds this by argument lookup; without it a failure would show the struct's raw
// bytes.
void PrintTo(const KeyStreamCase& c, std::ostream* os) { *os << c.keyOne << "," << c.keyTwo; }

// Pinned forever: every existing ciphertext depends on these.
class KeyStreamVectors : public testing::TestWithParam<KeyStreamCase> {};

TEST_P(KeyStreamVectors, MatchesPinnedValue) {
    const KeyStreamCase& c = GetParam();
    EXPECT_EQ(MakeKeyStream(c.keyOne, c.keyTwo), c.expected);
}

// The first row by hand: 73856093 = 3 + 47*70 + 22*70^2 + 5*70^3 + 3*70^4, so digit 3 gives the
// "d" at both ends.
INSTANTIATE_TEST_SUITE_P(
    Pinned, KeyStreamVectors,
    testing::Values(KeyStreamCase{1, 1, "dVwfd"},   // 73856093 in base 70
                    KeyStreamCase{1, -1, "dVwfd"},  // key two enters squared
                    KeyStreamCase{1700000000, 12345, "qmMoqQLjPP"},
                    KeyStreamCase{-1, 1, "nn#B!J5#iLg"},        // negative product: 11 characters
                    KeyStreamCase{kMax, 32767, "bX36R5O@Pqd"},  // wraps past 2^64
                    KeyStreamCase{kMin, 3, "iERZ^0CGNsd"}, KeyStreamCase{0, 5, ""},
                    KeyStreamCase{5, 0, ""},
                    KeyStreamCase{std::int64_t{1} << 32, 1 << 16, ""}));  // product is 0 mod 2^64

TEST(KeyStream, NonEmptyStreamsNeverEndInTheFirstCharacterAndFitElevenBytes) {
    for (std::int64_t k1 : {std::int64_t{1}, std::int64_t{-1}, std::int64_t{70}, kMax, kMin,
                            std::int64_t{1765812000}}) {
        for (std::int64_t k2 : {1, 2, 69, 70, 4900, 32767, -32768}) {
            const std::string s = MakeKeyStream(k1, k2);
            // 70^10 < 2^64 < 70^11, so eleven digits are enough.
            ASSERT_LE(s.size(), 11u);
            // kMin with an even key two wraps to 0 and gives an empty stream.
            if (!s.empty()) {
                EXPECT_NE(s.back(), kKeyAlphabetChars.front()) << k1 << " " << k2;
            }
            EXPECT_EQ(s, MakeKeyStream(k1, -k2));
            EXPECT_EQ(s.find('\0'), std::string::npos);
        }
    }
}

TEST(KeyTwoGenerator, StaysInFifteenBitsAndRepeatsFromTheSameSeed) {
    SeedKeyTwoGenerator(12345);
    std::vector<std::int64_t> first;
    for (int i = 0; i < 1000; ++i) {
        first.push_back(NextKeyTwo());
        ASSERT_GE(first.back(), 0);
        ASSERT_LE(first.back(), 32767);
    }
    SeedKeyTwoGenerator(12345);
    for (std::int64_t v : first) {
        EXPECT_EQ(NextKeyTwo(), v);
    }
    // About 15 repeats are expected in 1000 draws from 32768 values, so 900 leaves room.
    EXPECT_GT(std::set<std::int64_t>(first.begin(), first.end()).size(), 900u);
}

}  // namespace
}  // namespace kalvex
