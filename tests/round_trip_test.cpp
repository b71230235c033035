// SPDX-License-Identifier: MIT
// The loss rule: a character written in a code page must read back as itself, or as a
// canonically equivalent form.
#include <gtest/gtest.h>

#include <string>

#include "codepage/conversion_error.h"
#include "codepage/encoding.h"
#include "codepage/round_trip.h"
#include "codepage/text_conversion.h"

namespace kalvex::codepage {
namespace {

struct FateCase {
    std::string encoding;
    char32_t character;
    Fate fate;
    std::string readBack;  // kLost
};

void PrintTo(const FateCase& c, std::ostream* os) {
    *os << c.encoding << " U+" << std::hex << std::uppercase << unsigned(c.character);
}

class Fates : public testing::TestWithParam<FateCase> {};

TEST_P(Fates, FollowTheRoundTrip) {
    const FateCase& c = GetParam();
    const Encoding encoding = *FindEncoding(c.encoding);
    const RoundTrip trip = RoundTripOf(c.character, encoding);
    EXPECT_EQ(trip.fate, c.fate);
    EXPECT_EQ(trip.readBack, c.readBack);
    EXPECT_EQ(IsLost(c.character, encoding), c.fate == Fate::kLost);
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, Fates,
    testing::Values(
        // Tag characters (flag sequences): the converter drops them without a word.
        FateCase{"GBK", 0xE0001, Fate::kLost, ""}, FateCase{"Big5", 0xE0067, Fate::kLost, ""},
        FateCase{"1252", 0xE007F, Fate::kLost, ""}, FateCase{"EUC-KR", 0xE0020, Fate::kLost, ""},
        // GB18030 holds every character, tags included.
        FateCase{"GB18030", 0xE0001, Fate::kKept, ""},
        // Shift_JIS look-alikes: the bytes read back as the backslash, the tilde, another dash.
        FateCase{"Shift_JIS", U'¥', Fate::kLost, "\\"},
        FateCase{"Shift_JIS", U'‾', Fate::kLost, "~"},
        FateCase{"Shift_JIS", U'—', Fate::kLost, "―"},
        // Best-fit forms: written as the full-width or another similar character.
        FateCase{"Shift_JIS", U'¢', Fate::kLost, "￠"},
        FateCase{"Shift_JIS", U'¬', Fate::kLost, "￢"},
        FateCase{"Shift_JIS", U'−', Fate::kLost, "－"},
        FateCase{"Shift_JIS", U'〜', Fate::kLost, "～"},
        FateCase{"Shift_JIS", U'＼', Fate::kKept, ""},
        // Decomposed on the way out and joined again on the way back.
        FateCase{"1258", U'ệ', Fate::kKept, ""}, FateCase{"1258", U'Ử', Fate::kKept, ""},
        FateCase{"1255", 0xFB2A, Fate::kKept, ""}, FateCase{"1255", 0xFB4B, Fate::kKept, ""},
        // Read back in a canonically equivalent form: the same character.
        FateCase{"1258", 0x0341, Fate::kKept, ""}, FateCase{"1258", 0x1FEE, Fate::kKept, ""},
        FateCase{"1252", U'€', Fate::kKept, ""}, FateCase{"1252", U'Ж', Fate::kUnmappable, ""},
        FateCase{"UTF-8", 0xE0001, Fate::kKept, ""},
        FateCase{"GBK", 0xD800, Fate::kUnmappable, ""}));

TEST(Lost, StopsTheEncodingAndSaysWhatTheCharacterReadsBackAs) {
    const Encoding sjis = *FindEncoding("Shift_JIS");
    const EncodeResult yen = Encode("a¥b", sjis);
    EXPECT_EQ(yen.bytes, "a");
    ASSERT_TRUE(yen.error.has_value());
    EXPECT_EQ(yen.error->kind, ErrorKind::kLost);
    EXPECT_EQ(DescribeError(*yen.error, sjis),
              "character U+00A5 (¥) at character index 1, byte offset 1 reads back from "
              "Shift_JIS as U+005C (\\)");
    const Encoding gbk = *FindEncoding("GBK");
    const EncodeResult tag = Encode("a\U000E0001b", gbk);
    ASSERT_TRUE(tag.error.has_value());
    EXPECT_EQ(DescribeError(*tag.error, gbk),
              "character U+E0001 (\U000E0001) at character index 1, byte offset 1 is dropped by "
              "GBK");
    // The lossy form lists it, and writes what the converter writes: the look-alike, or nothing.
    const LossyEncodeResult lossy = EncodeLossy("¥¥a", sjis);
    EXPECT_EQ(lossy.bytes, "\\\\a");
    ASSERT_EQ(lossy.replaced.size(), 2u);
    EXPECT_EQ(lossy.replaced[1].what.kind, ErrorKind::kLost);
    EXPECT_EQ(lossy.replaced[1].what.readBack, "\\");
    const LossyEncodeResult dropped = EncodeLossy("a\U000E0001b", gbk);
    EXPECT_EQ(dropped.bytes, "ab");
    ASSERT_EQ(dropped.replaced.size(), 1u);
    EXPECT_EQ(dropped.replaced[0].utf16Index, 1u);
    // Vietnamese typed as letters and separate tone marks is kept.
    const Encoding vietnamese = *FindEncoding("1258");
    EXPECT_FALSE(Encode("Vi\u00EA\u0323t", vietnamese).error.has_value());
}

}  // namespace
}  // namespace kalvex::codepage
