// SPDX-License-Identifier: MIT
#include "cipher/base64.h"
#include "cipher/testing/base64_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvex {
namespace {

using namespace std::string_literals;

// Checks a Base64 encoder, its decoder and the decoder's lookup table against fixed vectors, a run
// through the 256 byte values and malformed text. Vectors and decoder cases are parameters: the
// suite instantiations supply them and GetParam hands one at a time to a shared test body. The
// decoder cases pin state that outlives a four-character group, namely the padding count and the
// output that an invalid byte throws away. The tests share no mutable state, so they can run in
// any order.
struct Vector {
    std::string bytes;
    std::string text;
};

// GoogleTest finds this overload by argument-dependent lookup and calls it for failure messages.
// It shows the encoded side because the raw bytes may be unprintable.
void PrintTo(const Vector& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Base64Vectors : public testing::TestWithParam<Vector> {};

// Each vector both ways and round-tripped both ways.
TEST_P(Base64Vectors, EncodeDecodeAndRoundTrips) {
    const Vector& v = GetParam();
    EXPECT_EQ(Base64Encode(v.bytes), v.text);
    EXPECT_EQ(Base64Decode(v.text), v.bytes);
    EXPECT_EQ(Base64Decode(Base64Encode(v.bytes)), v.bytes);
    // Holds because the vectors' texts are canonical. A text with a line break in it would decode
    // to the same bytes but encode back without the break.
    EXPECT_EQ(Base64Encode(Base64Decode(v.text)), v.text);
}

// The s suffix keeps the NUL bytes: a plain "\0" literal would convert to an empty string. The
// last two vectors reach the alphabet's final symbols, '+' and '/'.
INSTANTIATE_TEST_SUITE_P(Rfc4648AndBinary, Base64Vectors,
                         testing::Values(Vector{"", ""}, Vector{"f", "Zg=="}, Vector{"fo", "Zm8="},
                                         Vector{"foo", "Zm9v"}, Vector{"foob", "Zm9vYg=="},
                                         Vector{"fooba", "Zm9vYmE="}, Vector{"foobar", "Zm9vYmFy"},
                                         Vector{"\0"s, "AA=="}, Vector{"\0\0\0"s, "AAAA"},
                                         Vector{"\xff\xfe\xfd", "//79"},
                                         Vector{"\xfb\xff", "+/8="}));

TEST(Base64, EveryByteValueRoundTrips) {
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    // The lengths 256, 255 and 254 leave remainders 1, 0 and 2 when divided by 3, so the text ends
    // in two, no and one '='.
    for (std::size_t offset = 0; offset < 3; ++offset) {
        const std::string bytes = all.substr(offset);
        const std::string text = Base64Encode(bytes);
        // Rounds up to whole groups: 256 bytes give 258 / 3 = 86 groups, which is 344 characters.
        EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
        EXPECT_EQ(Base64Decode(text), bytes);
        EXPECT_FALSE(HasInvalidBase64Bytes(text));
    }
}

TEST(Base64Table, ClassifiesEveryByte) {
    for (int c = 0; c < 256; ++c) {
        const std::uint8_t v = kBase64DecodeTable[c];
        const auto pos = kBase64Alphabet.find(static_cast<char>(c));
        if (pos != std::string_view::npos) {
            // An alphabet character's table entry is its index in the alphabet, which is the
            // six-bit value it stands for.
            EXPECT_EQ(v, pos);
        } else if (c == '\n' || c == '\r' || c == ' ') {
            EXPECT_EQ(v, B64_SKIP);
        } else if (c == '=') {
            EXPECT_EQ(v, B64_PAD);
        } else {
            EXPECT_EQ(v, B64_INVALID) << c;
        }
    }
}

// The name becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation.
struct DecodeCase {
    const char* name;
    std::string text;
    std::string bytes;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Base64DecodeCases : public testing::TestWithParam<DecodeCase> {};

// Checked in one direction, since many of these texts are not what the encoder would write for the
// same bytes.
TEST_P(Base64DecodeCases, Decodes) { EXPECT_EQ(Base64Decode(GetParam().text), GetParam().bytes); }

// In "Zm8=!Zm9v" the '!' discards the first "fo" but leaves the padding count at one, so the last
// group gives "fo" and not "foo".
INSTANTIATE_TEST_SUITE_P(
    StateMachine, Base64DecodeCases,
    testing::Values(
        DecodeCase{"SkipsBlanksEvenInsideAGroup", "Zm\n9v\r\nY m\nFy", "foobar"},
        DecodeCase{"OnlyBlanks", " \r\n \n", ""},
        DecodeCase{"DropsTrailingIncompleteGroup", "Zm9vYmF", "foo"},
        DecodeCase{"DropsOneTrailingCharacter", "Zm9vY", "foo"},
        // The padding counter is never reset: after "=" every group yields two bytes,
        // after "==" one.
        DecodeCase{"AfterOnePadTwoBytesPerGroup", "Zm8=Zm9v", "fofo"},
        DecodeCase{"AfterTwoPadsOneBytePerGroup", "Zg==Zm9vZm9v", "fff"},
        // Four "=" give one zero byte and push the counter below 1: later groups give their
        // first byte only. A counter that wrapped would give three bytes here.
        DecodeCase{"FourPadsThenOneBytePerGroup", "====Zm9v", "\0f"s},
        DecodeCase{"ManyPads", std::string(4000, '=') + "Zm9v", std::string(1000, '\0') + "f"},
        // An invalid byte throws away all earlier output and does not count towards its group.
        DecodeCase{"InvalidDiscardsEarlierOutput", "Zm9v*YmFy", "bar"},
        DecodeCase{"InvalidInsideGroupDoesNotCount", "Zm9vYm\tFy", "bar"},
        DecodeCase{"InvalidAtEnd", "Zm9vYmFy\xc3", ""},
        DecodeCase{"InvalidDoesNotTouchPad", "Zm8=!Zm9v", "fo"},
        DecodeCase{"TabIsInvalid", "\tZm9v", "foo"}),
    [](const auto& info) { return info.param.name; });

TEST(Base64, CorruptByteAtEveryPositionDiscardsOnlyWhatCameBefore) {
    const std::string bytes = "any carnal pleasure.";
    const std::string text = Base64Encode(bytes);
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string corrupt = text;
        corrupt.insert(i, 1, '\x80');
        // Inserted bytes do not count, so the groups after it still line up.
        const std::string decoded = Base64Decode(corrupt);
        // Integer division counts the groups finished before the inserted byte. At i = 9 two
        // groups are complete, so 6 bytes are lost; the character already read from the third
        // group still counts, and that group decodes in full.
        const std::size_t groupsBefore = i / 4;
        EXPECT_EQ(decoded, bytes.substr(groupsBefore * 3)) << "at " << i;
        EXPECT_TRUE(HasInvalidBase64Bytes(corrupt));
    }
}

}  // namespace
}  // namespace kalvex
