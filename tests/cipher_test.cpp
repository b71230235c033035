// SPDX-License-Identifier: MIT
#include "cipher/cipher.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <random>

#include "cipher/base64.h"
#include "cipher/key_stream.h"

namespace kalvex {
namespace {

using namespace std::string_literals;

// Checks a cipher that XORs plaintext with a repeating key stream made from two signed 64-bit keys
// and writes the result as Base64. Calls with explicit keys are repeatable, so their output is
// pinned or compared with a second call. EncryptText takes key one from the clock and key two from
// a shared generator, so its tests bracket the time, and one reseeds the generator to predict the
// draw. The remaining tests cover ciphertext delivered to a sink in pieces and the one-line form
// of keys and ciphertext, including how far parsing gets on bad input.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

struct CipherVector {
    std::string plaintext;
    std::int64_t keyOne;
    std::int64_t keyTwo;
    std::string ciphertext;
};

// Leaves the plaintext out, as it need not be printable; the keys and ciphertext are enough to
// identify the case.
void PrintTo(const CipherVector& c, std::ostream* os) {
    *os << c.keyOne << "," << c.keyTwo << "," << c.ciphertext;
}

// Pinned: ciphertexts made by earlier builds must keep decrypting.
class CipherVectors : public testing::TestWithParam<CipherVector> {};

TEST_P(CipherVectors, EncryptsDecryptsAndRoundTrips) {
    const CipherVector& v = GetParam();
    const EncryptResult r = EncryptTextWithKeys(v.plaintext, v.keyOne, v.keyTwo);
    // The keys come back with the ciphertext because decryption needs both.
    EXPECT_EQ(r.keyOne, v.keyOne);
    EXPECT_EQ(r.keyTwo, v.keyTwo);
    EXPECT_EQ(r.ciphertext, v.ciphertext);
    EXPECT_EQ(DecryptText(v.keyOne, v.keyTwo, v.ciphertext), v.plaintext);
}

// In the first vector 'h' (0x68) meets the key stream byte 'q' (0x71) and gives 0x19, the first
// byte that "GQgh" decodes to. The second plaintext is 15 bytes of UTF-8, so its 20 characters
// need no padding.
INSTANTIATE_TEST_SUITE_P(
    Pinned, CipherVectors,
    testing::Values(CipherVector{"hello", 1700000000, 12345, "GQghAx4="},
                    CipherVector{"明文：你好", 1765812000, 4242, "p8K9nPPprPDT0Pz61t/Y"},
                    CipherVector{"", 1, 1, ""},
                    // Key two 0: no key stream, the ciphertext is plain Base64.
                    CipherVector{"foobar", 1765812000, 0, "Zm9vYmFy"}));

TEST(Cipher, PlaintextByteEqualToKeyStreamByteEncodesAZeroAndStillRoundTrips) {
    const std::string stream = MakeKeyStream(1, 1);  // "dVwfd"
    const std::string plain = "xVy"s;                // 'V' meets 'V' at position 1
    const std::string x = XorWithKeyStream(plain, stream);
    // Confirms that the case really arises before the round trip relies on it. Code that treated
    // the XORed data as a C string would stop at this zero and lose the last two characters.
    EXPECT_EQ(x[1], '\0');
    const EncryptResult r = EncryptTextWithKeys(plain, 1, 1);
    EXPECT_EQ(DecryptText(1, 1, r.ciphertext), plain);
}

TEST(Cipher, RandomBinaryRoundTripsUnderExtremeKeys) {
    // A fixed seed makes a failure repeatable, as the standard defines this generator's output
    // exactly.
    std::mt19937_64 rng(7);
    for (std::int64_t k1 : {kMin, std::int64_t{-1}, std::int64_t{1}, kMax}) {
        for (std::int64_t k2 : {kMin, std::int64_t{-32768}, std::int64_t{32767}, kMax}) {
            // Lengths run from 0 to 299, so empty input and the different Base64 endings are
            // possible.
            std::string plain(rng() % 300, '\0');
            for (char& c : plain) c = static_cast<char>(rng());
            const EncryptResult r = EncryptTextWithKeys(plain, k1, k2);
            EXPECT_EQ(DecryptText(k1, k2, r.ciphertext), plain);
            // Same key stream; negated unsigned, as -kMin would overflow.
            const auto negK2 = static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(k2));
            // The sign of key two does not affect the stream: 32767 and -32767 decrypt alike. For
            // kMin the unsigned negation wraps back to kMin itself.
            EXPECT_EQ(DecryptText(k1, negK2, r.ciphertext), plain);
        }
    }
}

// Gathers what a sink is given, and checks that Begin comes once, first.
class CollectingSink : public CiphertextSink {
  public:
    // The size is the length of the whole ciphertext, announced before the first piece. It is
    // stored so the test can compare it with what actually arrives.
    void Begin(std::int64_t keyOne, std::int64_t keyTwo, std::size_t size) override {
        EXPECT_EQ(begun, 0);
        ++begun;
        result.keyOne = keyOne;
        result.keyTwo = keyTwo;
        announced = size;
    }
    void Append(std::string_view piece) override {
        EXPECT_EQ(begun, 1);
        // 12288 bytes of plaintext encode to 12288 / 3 * 4 = 16384 characters. Because 12288 is
        // divisible by 3, a full piece has no padding and the pieces join into one valid text.
        EXPECT_LE(piece.size(), 16384u);
        result.ciphertext += piece;
    }
    int begun = 0;
    std::size_t announced = 0;
    EncryptResult result;
};

// The sizes sit just below, at and just above a piece boundary; 24577 is two full pieces and one
// byte. Comparing with the one-call result would reveal a key stream that started again at a new
// piece.
TEST(Cipher, SinkGetsTheSameCiphertextInPieces) {
    std::mt19937_64 rng(11);
    // Around the pieces' size (12288 bytes of plaintext), and none at all.
    for (std::size_t n : {0u, 1u, 2u, 12287u, 12288u, 12289u, 24577u, 100000u}) {
        std::string plain(n, '\0');
        for (char& c : plain) c = static_cast<char>(rng());
        CollectingSink sink;
        EncryptTextWithKeys(plain, 1765812000, -4242, sink);
        EXPECT_EQ(sink.result.keyOne, 1765812000);
        EXPECT_EQ(sink.result.keyTwo, -4242);
        const std::string whole = EncryptTextWithKeys(plain, 1765812000, -4242).ciphertext;
        EXPECT_EQ(sink.announced, whole.size()) << n;
        EXPECT_EQ(sink.result.ciphertext, whole) << n;
    }
    // Fresh keys: the clock, and a draw that decrypts what was given.
    const std::time_t before = std::time(nullptr);
    // A new sink is needed for another encryption, since Begin expects its counter to be zero.
    CollectingSink sink;
    EncryptText("hello", sink);
    EXPECT_GE(sink.result.keyOne, before);
    EXPECT_LE(sink.result.keyOne, std::time(nullptr));
    EXPECT_EQ(DecryptText(sink.result.keyOne, sink.result.keyTwo, sink.result.ciphertext), "hello");
}

TEST(Cipher, WrongKeysGiveOtherBytes) {
    const EncryptResult r = EncryptTextWithKeys("attack at dawn", 1700000000, 12345);
    // Decrypting with a wrong key is not reported as an error; it simply yields different bytes,
    // even when the key is off by one.
    EXPECT_NE(DecryptText(1700000000, 12346, r.ciphertext), "attack at dawn");
}

// A zero in either key is enough to leave the decoded bytes unchanged, whatever the other key is.
TEST(Cipher, ZeroKeyDecryptsToPlainBase64Decoding) {
    EXPECT_EQ(DecryptText(0, 99, "Zm9v"), "foo");
    EXPECT_EQ(DecryptText(99, 0, "Zm9v"), "foo");
}

TEST(Cipher, XorInPiecesMatchesXorInOne) {
    const std::string stream = MakeKeyStream(-1, 1);  // 11 characters
    std::string whole(100, 'q');
    const std::string expected = XorWithKeyStream(whole, stream);
    for (std::size_t cut : {1u, 3u, 11u, 50u}) {
        // The XOR overwrites its input, so a fresh copy is taken for each cut.
        std::string pieces = whole;
        XorWithKeyStreamInPlace(std::span(pieces).first(cut), stream, 0);
        // The last argument is the piece's position in the whole text, which picks the place in
        // the repeating stream. With cut = 50 the second piece starts at stream character 50 % 11
        // = 6; passing 0 would restart the stream and break the match.
        XorWithKeyStreamInPlace(std::span(pieces).subspan(cut), stream, cut);
        EXPECT_EQ(pieces, expected) << cut;
    }
}

TEST(Cipher, EncryptTextTakesTheClockAndOneDraw) {
    // Drawing advances the shared generator, so it is seeded again with the same value before
    // EncryptText. The encryption then makes the draw that was just recorded.
    SeedKeyTwoGenerator(99);
    const std::int64_t expectedKeyTwo = NextKeyTwo();
    SeedKeyTwoGenerator(99);
    // The clock may tick during the call, so key one is checked against a range and not one exact
    // second.
    const auto before = static_cast<std::int64_t>(std::time(nullptr));
    const EncryptResult r = EncryptText("hello");
    const auto after = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_GE(r.keyOne, before);
    EXPECT_LE(r.keyOne, after);
    EXPECT_EQ(r.keyTwo, expectedKeyTwo);
    EXPECT_EQ(DecryptText(r.keyOne, r.keyTwo, r.ciphertext), "hello");
    EXPECT_EQ(EncryptText("").ciphertext, "");
}

TEST(CombinedLine, FormatsSignedDecimalWithSingleSpaces) {
    EXPECT_EQ(FormatCombinedLine(1700000000, 12345, "GQghAx4="), "1700000000 12345 GQghAx4=");
    // The separator after key two stays even when the ciphertext is empty, leaving a trailing
    // space.
    EXPECT_EQ(FormatCombinedLine(-5, 0, ""), "-5 0 ");
    EXPECT_EQ(FormatCombinedLine(kMin, kMax, "x"), "-9223372036854775808 9223372036854775807 x");
}

// fieldsRead counts the fields read before the first failure, from 0 to 3. Fields from that point
// on keep their defaults, zero or an empty string, so "12 abc x" gives key one 12, key two 0 and a
// count of 1.
struct ParseCase {
    const char* name;
    std::string line;
    std::int64_t keyOne;
    std::int64_t keyTwo;
    std::string ciphertext;
    int fieldsRead;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseCases : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCases, ReadsAsScanfWould) {
    const ParseCase& c = GetParam();
    const CombinedLine parsed = ParseCombinedLine(c.line);
    EXPECT_EQ(parsed.keyOne, c.keyOne);
    EXPECT_EQ(parsed.keyTwo, c.keyTwo);
    EXPECT_EQ(parsed.ciphertext, c.ciphertext);
    EXPECT_EQ(parsed.fieldsRead, c.fieldsRead);
}

// A number ends at the first character that is not a digit, so "-2abc" supplies both key two and
// the token. A number one past either 64-bit limit stops parsing just as a non-number does; it is
// not clamped to the limit.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCases,
    testing::Values(
        ParseCase{"Normal", "1700000000 12345 GQghAx4=", 1700000000, 12345, "GQghAx4=", 3},
        ParseCase{"ExtraWhiteSpace", " \t1\r\n\v\f 2 \n\n abc  \n", 1, 2, "abc", 3},
        ParseCase{"TextAfterTokenIgnored", "1 2 abc def", 1, 2, "abc", 3},
        ParseCase{"TextGluedToTokenKept", "1 2 abc,def", 1, 2, "abc,def", 3},
        ParseCase{"TokenRightAfterKeyTwo", "1 -2abc", 1, -2, "abc", 3},
        ParseCase{"SignsAndLeadingZeros", "+007 -0 x", 7, 0, "x", 3},
        ParseCase{"NoToken", "1 2   ", 1, 2, "", 2}, ParseCase{"Empty", "", 0, 0, "", 0},
        ParseCase{"OnlyWhiteSpace", " \n\t ", 0, 0, "", 0},
        ParseCase{"KeyOneNotANumber", "abc 2 x", 0, 0, "", 0},
        ParseCase{"KeyTwoNotANumber", "12 abc x", 12, 0, "", 1},
        ParseCase{"SignAlone", "- 2 x", 0, 0, "", 0},
        ParseCase{"Limits", "-9223372036854775808 9223372036854775807 t", kMin, kMax, "t", 3},
        ParseCase{"KeyOneOutOfRange", "9223372036854775808 1 t", 0, 0, "", 0},
        ParseCase{"KeyTwoOutOfRange", "1 -9223372036854775809 t", 1, 0, "", 1},
        ParseCase{"HugeNumber", std::string(100, '9') + " 1 t", 0, 0, "", 0}),
    [](const auto& info) { return info.param.name; });

TEST(CombinedLine, RoundTripsTokensOfAnyLength) {
    // Far past the 64 KiB where a fixed token buffer would have cut the line.
    for (std::size_t n : {0u, 1u, 65534u, 65535u, 65536u, 1u << 20}) {
        std::string token(n, 'A');
        // The marks at intervals of seven make most shifts or losses inside the token visible,
        // which a run of identical characters would hide unless the length changed.
        for (std::size_t i = 0; i < n; i += 7) token[i] = '/';
        const CombinedLine parsed = ParseCombinedLine(FormatCombinedLine(kMin, -3, token));
        EXPECT_EQ(parsed.keyOne, kMin);
        EXPECT_EQ(parsed.keyTwo, -3);
        EXPECT_EQ(parsed.ciphertext, token) << n;
    }
    // 200000 bytes become 66667 groups, or 266668 characters, so a real ciphertext also goes well
    // past 64 KiB.
    const std::string big(200000, 'x');
    const EncryptResult r = EncryptTextWithKeys(big, 1765812000, 31000);
    const CombinedLine parsed =
        ParseCombinedLine(FormatCombinedLine(r.keyOne, r.keyTwo, r.ciphertext));
    EXPECT_EQ(DecryptText(parsed.keyOne, parsed.keyTwo, parsed.ciphertext), big);
}

TEST(KeyNumber, ReadsAtPositionAndAdvances) {
    std::size_t pos = 0;
    EXPECT_EQ(ReadKeyNumber("  12abc", pos), 12);
    // Two blanks and two digits are consumed, which leaves the position on 'a' for the next read.
    EXPECT_EQ(pos, 4u);
    pos = 0;
    EXPECT_EQ(ReadKeyNumber("abc", pos), std::nullopt);
    // A failed read leaves the position where it was, so the caller can tell that nothing was
    // consumed.
    EXPECT_EQ(pos, 0u);
}

}  // namespace
}  // namespace kalvex
