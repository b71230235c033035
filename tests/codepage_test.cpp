// SPDX-License-Identifier: MIT
// The code page conversion unit. Expected bytes were checked against the iconv command.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "codepage/conversion_error.h"
#include "codepage/encoding.h"
#include "codepage/stream_converter.h"
#include "codepage/text_conversion.h"

namespace kalvex::codepage {
namespace {

using namespace std::string_literals;

// Checks the conversion between UTF-8 and Windows code pages in both directions, and the lookups
// that choose an encoding by name, number or locale. Table rows name their encoding as text, and
// Named turns that into an Encoding. Encode and Decode are held against pinned bytes; RunPieces
// then gives the same input to the streaming converters, Feed for each piece and Finish at the
// end, stopping at the first failure, which Error describes. Expected errors are built by At, with
// positions counted from the start of the whole input. The last tests cover lossy encoding, UTF-8
// validation and the wording of errors.
Encoding Named(std::string_view name) {
    const std::optional<Encoding> encoding = FindEncoding(name);
    EXPECT_TRUE(encoding.has_value()) << name;
    // The failure is already recorded above; going on with UTF-8 avoids reading an empty optional.
    return encoding.value_or(Utf8Encoding());
}

// Text and bytes that convert into each other both ways.
struct TableCase {
    std::string name;
    std::string text;
    std::string bytes;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// TableCase. It names a failing row by encoding and text.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name << " \"" << c.text << "\""; }

class Table : public testing::TestWithParam<TableCase> {};

// Runs one row in both directions, so a row may hold only text that comes back exactly as it went
// in. The error is checked before the output, which tells a conversion that stopped early from one
// that mapped a character wrongly.
TEST_P(Table, EncodesAndDecodesAsTheWindowsCodePage) {
    const TableCase& c = GetParam();
    const Encoding encoding = Named(c.name);
    const EncodeResult encoded = Encode(c.text, encoding);
    EXPECT_FALSE(encoded.error.has_value());
    EXPECT_EQ(encoded.bytes, c.bytes);
    const DecodeResult decoded = Decode(c.bytes, encoding);
    EXPECT_FALSE(decoded.error.has_value());
    EXPECT_EQ(decoded.text, c.text);
}

// The names are spelled in different ways on purpose, which takes the lookup along. Lengths differ
// between the sides: the two letters of the 1258 row become three bytes, because the first is sent
// as a base letter 0xEA and an accent 0xF2. The last row needs the s suffix on both strings, or
// they would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    CodePages, Table,
    testing::Values(
        // The euro sign at 0x80, which GB2312 and ISO 8859-1 do not have.
        TableCase{"936", "你好，世界 GBK€", "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7 GBK\x80"},
        TableCase{"cp1252", "café€", "caf\xE9\x80"},
        TableCase{"GB18030", "你€😀", "\xC4\xE3\xA2\xE3\x94\x39\xFC\x36"},
        // Half-width katakana, and 0x5C as the backslash where JIS X 0201 has the yen sign;
        // 0x8160 is the full-width tilde where JIS has the wave dash.
        TableCase{"Shift_JIS", "日本語ｶﾀｶﾅ\\～",
                  "\x93\xFA\x96\x7B\x8C\xEA\xB6\xC0\xB6\xC5\x5C\x81\x60"},
        // An extension character, the euro sign, the Windows interpunct, and 0xF9FE as a box
        // shade where Big5-2003 has U+FFED.
        TableCase{"Big5", "中文碁€‧▓", "\xA4\xA4\xA4\xE5\xF9\xD6\xA3\xE1\xA1\x45\xF9\xFE"},
        // 똠 is in the Unified Hangul Code only, not in EUC-KR proper.
        TableCase{"EUC-KR", "한국어똠€", "\xC7\xD1\xB1\xB9\xBE\xEE\x8C\x63\xA2\xE6"},
        TableCase{"windows-874", "ก€", "\xA1\x80"}, TableCase{"1250", "Łł", "\xA3\xB3"},
        TableCase{"1251", "Жж", "\xC6\xE6"}, TableCase{"1253", "Ω", "\xD9"},
        TableCase{"1254", "ğİ", "\xF0\xDD"}, TableCase{"1255", "שלום", "\xF9\xEC\xE5\xED"},
        // A precomposed letter that the table lacks goes out as letter and accent, and is joined
        // again on the way back.
        TableCase{"1255", "\uFB2A", "\xF9\xD1"}, TableCase{"1258", "ệđ", "\xEA\xF2\xF0"},
        TableCase{"1256", "سلام", "\xD3\xE1\xC7\xE3"}, TableCase{"1257", "ąų", "\xE0\xF8"},
        TableCase{"UTF-8", "你好\0a"s, "\xE4\xBD\xA0\xE5\xA5\xBD\0a"s}));

struct NameCase {
    std::string spelling;
    int codePage;
    std::string displayName;
};

// Several spellings may share one code page and then one display name: "GB2312" gives 936 and is
// shown as GBK, while "gb18030" is a page of its own, 54936.
TEST(Names, EveryFormNamesItsWindowsCodePage) {
    const std::vector<NameCase> cases = {
        {"936", 936, "GBK"},
        {"cp936", 936, "GBK"},
        {"CP936", 936, "GBK"},
        {"windows-936", 936, "GBK"},
        {"Windows-936", 936, "GBK"},
        {"GBK", 936, "GBK"},
        {"gbk", 936, "GBK"},
        {"GB2312", 936, "GBK"},
        {"gb18030", 54936, "GB18030"},
        {"54936", 54936, "GB18030"},
        {"BIG5", 950, "Big5"},
        {"cp950", 950, "Big5"},
        {"shift_jis", 932, "Shift_JIS"},
        {"SJIS", 932, "Shift_JIS"},
        {"Windows-31J", 932, "Shift_JIS"},
        {"euc-kr", 949, "EUC-KR"},
        {"UHC", 949, "EUC-KR"},
        {"utf-8", 65001, "UTF-8"},
        {"UTF8", 65001, "UTF-8"},
        {"65001", 65001, "UTF-8"},
        {"CP874", 874, "Windows-874"},
        {"WINDOWS-1251", 1251, "Windows-1251"},
        {"1258", 1258, "Windows-1258"},
    };
    for (const NameCase& c : cases) {
        const std::optional<Encoding> encoding = FindEncoding(c.spelling);
        // This must stop the test, since the next lines dereference the optional.
        ASSERT_TRUE(encoding.has_value()) << c.spelling;
        EXPECT_EQ(encoding->codePage, c.codePage) << c.spelling;
        EXPECT_EQ(encoding->name, c.displayName) << c.spelling;
    }
}

// Goes from the published list back through both lookups, so an encoding or alias added to the
// list without a working lookup fails here.
TEST(Names, EveryListedNameIsReadBackInAnyCase) {
    std::vector<int> codePages;
    for (const Encoding& encoding : KnownEncodings()) {
        codePages.push_back(encoding.codePage);
        EXPECT_EQ(EncodingForCodePage(encoding.codePage), encoding);
        // Takes each name by value because the loop below changes it in place.
        for (std::string name : AcceptedNames(encoding)) {
            EXPECT_EQ(FindEncoding(name), encoding) << name;
            // The cast to unsigned char is needed because toupper is undefined for negative values
            // other than EOF, which a plain char may hold.
            for (char& ch : name)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_EQ(FindEncoding(name), encoding) << name;
        }
    }
    // Comparing whole vectors fixes the order as well as the set: UTF-8 first, then the multi-byte
    // pages, then the single-byte ones. A new encoding has to be added here too.
    const std::vector<int> expected = {65001, 936,  54936, 950,  932,  949,  874,  1250,
                                       1251,  1252, 1253,  1254, 1255, 1256, 1257, 1258};
    EXPECT_EQ(codePages, expected);
}

// Near misses must not match: a bare prefix, a leading zero, a leading space, a trailing letter,
// or a number next to a known one. Real encodings outside the list, such as utf-16, are refused as
// well instead of being mapped to something close.
TEST(Names, UnknownNamesAreNotGuessed) {
    for (const char* name : {"", "cp", "windows-", "9999", "cp9999", "1249", "0936", "936x", " 936",
                             "cp 936", "gbkx", "utf-16", "big5-hkscs", "iso-8859-1"}) {
        EXPECT_FALSE(FindEncoding(name).has_value()) << '"' << name << '"';
    }
}

// The language decides and the charset suffix does not, so "ja_JP.UTF-8" still gives 932. Region,
// script and modifier matter in some rows: "zh_HK" gives 950, but "zh-Hans-HK" gives 936 because
// the script outranks the region, and "@latin" moves Serbian from 1251 to 1250. An empty name,
// "C", "POSIX" and a language without a page of its own, as in "hi_IN", fall back to 936.
TEST(Locale, ChoosesTheCodePageWindowsGivesTheLanguage) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"zh_CN.UTF-8", 936},  {"zh_SG", 936},      {"zh", 936},           {"zh_TW.UTF-8", 950},
        {"zh_HK", 950},        {"zh-Hant-TW", 950}, {"zh-Hans-HK", 936},   {"ja_JP.UTF-8", 932},
        {"ko_KR.EUC-KR", 949}, {"ru_RU", 1251},     {"uk_UA", 1251},       {"bg_BG", 1251},
        {"be_BY", 1251},       {"sr_RS", 1251},     {"sr_RS@latin", 1250}, {"mk_MK", 1251},
        {"pl_PL", 1250},       {"cs_CZ", 1250},     {"hu_HU", 1250},       {"ro_RO", 1250},
        {"sq_AL", 1250},       {"bs_BA", 1250},     {"el_GR", 1253},       {"tr_TR", 1254},
        {"az_AZ", 1254},       {"he_IL", 1255},     {"ar_EG", 1256},       {"fa_IR", 1256},
        {"ur_PK", 1256},       {"et_EE", 1257},     {"lv_LV", 1257},       {"lt_LT", 1257},
        {"vi_VN", 1258},       {"th_TH", 874},      {"en_US.UTF-8", 1252}, {"en", 1252},
        {"de_DE@euro", 1252},  {"fr-CA", 1252},     {"pt_BR", 1252},       {"C", 936},
        {"POSIX", 936},        {"", 936},           {"hi_IN", 936},        {"EN_gb", 1252},
    };
    for (const auto& [locale, codePage] : cases) {
        EXPECT_EQ(EncodingForLocale(locale).codePage, codePage) << locale;
    }
}

// A conversion with its expected output and error, run whole, in two pieces cut at every point,
// and one byte at a time: the pieces must not change anything, positions included.
struct StreamCase {
    // When an error is expected, output holds what was converted before it, since text ahead of
    // the error must still be delivered.
    std::string name;
    bool decode;
    std::string input;
    std::string output;
    std::optional<ConversionError> error;
};

// Prints the input's length instead of its content, which may be bytes that are not valid text.
void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << (c.decode ? "decode " : "encode ") << c.name << " (" << c.input.size() << " bytes)";
}

// Builds an expected error. The arguments are in a handier order than the fields: character comes
// after the bytes here, so that rows without a known character can leave it at 0. Set incomplete
// only where the input ends inside a character that more bytes could have finished.
ConversionError At(ErrorKind kind, std::uint64_t byteOffset, std::uint64_t charIndex,
                   std::string bytes, char32_t character = 0, bool incomplete = false) {
    return {kind, byteOffset, charIndex, character, std::move(bytes), incomplete, {}};
}

struct Outcome {
    std::string output;
    std::optional<ConversionError> error;
};

// Converts the pieces in order with one converter, so whatever it holds back between reads has to
// carry over. The output is gathered in a single string and includes what was written before an
// error.
Outcome RunPieces(const StreamCase& c, const std::vector<std::string_view>& pieces) {
    const Encoding encoding = Named(c.name);
    // Left empty until the row's direction is known; one type then serves both directions.
    std::optional<StreamConverter> converter;
    if (c.decode) {
        converter.emplace(Decoder(encoding));
    } else {
        converter.emplace(Encoder(encoding));
    }
    Outcome outcome;
    bool ok = true;
    // Once a Feed has returned false, ok stays false, and neither the remaining pieces nor Finish
    // reach the converter.
    for (const std::string_view piece : pieces) ok = ok && converter->Feed(piece, outcome.output);
    ok = ok && converter->Finish(outcome.output);
    // The return values and Error must tell the same story: a failure without an error, or an
    // error after success, is wrong in itself.
    EXPECT_EQ(ok, !converter->Error().has_value());
    outcome.error = converter->Error();
    return outcome;
}

class Streams : public testing::TestWithParam<StreamCase> {};

// An input of n bytes is run whole, in n + 1 splits and byte by byte. For GBK "\xC4\xE3\x81\x20"
// the cut at 3 parts the bad pair, yet the error must still name both bytes at offset 2, character
// 1, just as in the whole run.
TEST_P(Streams, GiveTheSameResultWhereverTheInputIsCut) {
    const StreamCase& c = GetParam();
    const Encoding encoding = Named(c.name);
    if (c.decode) {
        const DecodeResult whole = Decode(c.input, encoding);
        EXPECT_EQ(whole.text, c.output);
        EXPECT_EQ(whole.error, c.error);
    } else {
        const EncodeResult whole = Encode(c.input, encoding);
        EXPECT_EQ(whole.bytes, c.output);
        EXPECT_EQ(whole.error, c.error);
    }
    const std::string_view input = c.input;
    // Both ends are included, so an empty first piece and an empty last piece are fed as well and
    // must change nothing.
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
        const Outcome split = RunPieces(c, {input.substr(0, cut), input.substr(cut)});
        EXPECT_EQ(split.output, c.output) << "cut at " << cut;
        EXPECT_EQ(split.error, c.error) << "cut at " << cut;
    }
    // The views point into the row's own input, which outlives the run.
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < input.size(); ++i) bytes.push_back(input.substr(i, 1));
    const Outcome byByte = RunPieces(c, bytes);
    EXPECT_EQ(byByte.output, c.output);
    EXPECT_EQ(byByte.error, c.error);
}

// These names stand for the decode flag, which would be unreadable as a bare true or false in the
// rows.
constexpr bool kEncode = false;
constexpr bool kDecode = true;

// Offsets count input bytes and indexes count characters: in the Shift_JIS row two characters of
// three UTF-8 bytes each come before the euro sign, hence offset 6 and index 2. Where a "b"
// follows the byte 0x80 the literal is split, because a hex escape would otherwise take the letter
// as another digit.
INSTANTIATE_TEST_SUITE_P(
    Pieces, Streams,
    testing::Values(
        StreamCase{"GBK", kEncode, "a你好€b",
                   "a\xC4\xE3\xBA\xC3\x80"
                   "b",
                   std::nullopt},
        StreamCase{"GBK", kDecode,
                   "a\xC4\xE3\xBA\xC3\x80"
                   "b",
                   "a你好€b", std::nullopt},
        StreamCase{"GB18030", kEncode, "€😀x", "\xA2\xE3\x94\x39\xFC\x36x", std::nullopt},
        StreamCase{"GB18030", kDecode, "\xA2\xE3\x94\x39\xFC\x36x", "€😀x", std::nullopt},
        StreamCase{"UTF-8", kEncode, "a你😀", "a你😀", std::nullopt},
        // A letter and a following accent are joined, even when a read falls between them.
        StreamCase{"1258", kDecode, "a\xCC\xEA\xF2x", "àệx", std::nullopt},
        // Errors: the character index and byte offset count from the start of the input.
        StreamCase{"Shift_JIS", kEncode, "ｱ日€", "\xB1\x93\xFA",
                   At(ErrorKind::kUnmappable, 6, 2, "€", U'€')},
        StreamCase{"GBK", kEncode, "你好😀", "\xC4\xE3\xBA\xC3",
                   At(ErrorKind::kUnmappable, 6, 2, "😀", U'😀')},
        StreamCase{"GBK", kEncode, "你\xE5\x41", "\xC4\xE3",
                   At(ErrorKind::kInvalidUtf8, 3, 1, "\xE5")},
        StreamCase{"UTF-8", kEncode, "你\xED\xA0\x80", "你",
                   At(ErrorKind::kInvalidUtf8, 3, 1, "\xED")},
        // At the end, a start that can no longer become a character is invalid, not cut off.
        StreamCase{"GBK", kEncode, "你\xED\xBD", "\xC4\xE3",
                   At(ErrorKind::kInvalidUtf8, 3, 1, "\xED")},
        StreamCase{"GBK", kEncode, "你\xE5\xA5", "\xC4\xE3",
                   At(ErrorKind::kInvalidUtf8, 3, 1, "\xE5\xA5", 0, true)},
        StreamCase{"GBK", kDecode, "\xC4\xE3\x81\x20", "你",
                   At(ErrorKind::kInvalidBytes, 2, 1, "\x81\x20")},
        StreamCase{"GBK", kDecode, "a\xC4\xE3\xFF", "a你",
                   At(ErrorKind::kInvalidBytes, 3, 2, "\xFF")},
        StreamCase{"GBK", kDecode, "\xC4\xE3\xC4", "你",
                   At(ErrorKind::kInvalidBytes, 2, 1, "\xC4", 0, true)},
        StreamCase{"GB18030", kDecode, "\x81\x30\x81\xFF", "",
                   At(ErrorKind::kInvalidBytes, 0, 0, "\x81\x30\x81\xFF")},
        // glibc's 949 decoder stops after this pair rather than at it.
        StreamCase{"EUC-KR", kDecode, "\xC7\xD1\xA2\xE8\xA2\xE6", "한",
                   At(ErrorKind::kInvalidBytes, 2, 1, "\xA2\xE8")},
        StreamCase{"EUC-KR", kDecode, "\xA2\xE8\x80", "",
                   At(ErrorKind::kInvalidBytes, 0, 0, "\xA2\xE8")},
        StreamCase{"1252", kDecode, "ab\x81", "ab", At(ErrorKind::kInvalidBytes, 2, 2, "\x81")},
        // The letter held back for an accent still counts before the bad byte.
        StreamCase{"1258", kDecode, "a\x81", "a", At(ErrorKind::kInvalidBytes, 1, 1, "\x81")},
        StreamCase{"UTF-8", kDecode, "\xE4\xBD\xA0\xE4\xBD", "你",
                   At(ErrorKind::kInvalidBytes, 3, 1, "\xE4\xBD", 0, true)}));

// A failed converter stays failed: the later Feed and Finish return false and add nothing, so "b"
// and "c" never reach the output.
TEST(Streams, StopAtTheFirstErrorAndConvertNothingMore) {
    Encoder encoder(Named("GBK"));
    std::string out;
    EXPECT_FALSE(encoder.Feed("a😀b", out));
    EXPECT_FALSE(encoder.Feed("c", out));
    EXPECT_FALSE(encoder.Finish(out));
    EXPECT_EQ(out, "a");
    // Still the position of the emoji; the calls after the error have not replaced it.
    EXPECT_EQ(encoder.Error()->charIndex, 1u);
}

TEST(Streams, LongInputsConvertAcrossTheInternalBlocks) {
    // 3-byte characters against power-of-two block sizes: some character straddles each block.
    std::string text;
    std::string gbk;
    // Each round adds 3 characters, which take 7 bytes as UTF-8 and 5 as GBK, so the loop ends at
    // 300000 characters, 700000 bytes and 500000 bytes.
    for (int i = 0; i < 100000; ++i) {
        text += "你好a";
        // The literal is split because "a" is a hex digit and would be drawn into the escape
        // before it.
        gbk +=
            "\xC4\xE3\xBA\xC3"
            "a";
    }
    text += "€😀";
    const EncodeResult encoded = Encode(text, Named("GBK"));
    EXPECT_EQ(encoded.bytes, gbk + "\x80");
    // The text is 700007 bytes long and the emoji takes the last 4, so the error lies at offset
    // 700003. Its index is 300001 because the euro sign is character 300000.
    EXPECT_EQ(encoded.error, At(ErrorKind::kUnmappable, text.size() - 4, 300001, "😀", U'😀'));
    const DecodeResult decoded = Decode(gbk + "\xFF", Named("GBK"));
    // Seven bytes less leaves out the euro sign, 3 bytes, and the emoji, 4 bytes, neither of which
    // is in the GBK input.
    EXPECT_EQ(decoded.text, text.substr(0, text.size() - 7));
    EXPECT_EQ(decoded.error, At(ErrorKind::kInvalidBytes, gbk.size(), 300000, "\xFF"));
}

TEST(Lossy, WritesAQuestionMarkForEachCharacterLostAndSaysWhere) {
    // UTF-16 positions: 😀 takes two units, so Ж is at unit 5 but character 4.
    const LossyEncodeResult r = EncodeLossy("a€你😀Жb\xFF", Named("1252"));
    EXPECT_EQ(r.bytes, "a\x80???b?");
    // Lost characters are listed in replaced and do not count as an error, unlike in Encode, which
    // stops at the first one.
    EXPECT_FALSE(r.error.has_value());
    // Stops the test on a wrong count, since the loop below indexes replaced by the expected rows.
    ASSERT_EQ(r.replaced.size(), 4u);
    // The order is byte offset, character index, UTF-16 index, character. The two indexes agree up
    // to the emoji at 3 and differ by one after it. The euro sign has no entry because 1252 holds
    // it, and the stray 0xFF has character 0.
    const std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, char32_t>> expected =
        {{4, 2, 2, U'你'}, {7, 3, 3, U'😀'}, {11, 4, 5, U'Ж'}, {14, 6, 7, 0}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [byteOffset, charIndex, utf16Index, character] = expected[i];
        EXPECT_EQ(r.replaced[i].what.byteOffset, byteOffset) << i;
        EXPECT_EQ(r.replaced[i].what.charIndex, charIndex) << i;
        EXPECT_EQ(r.replaced[i].utf16Index, utf16Index) << i;
        EXPECT_EQ(r.replaced[i].what.character, character) << i;
    }
    EXPECT_EQ(r.replaced[3].what.kind, ErrorKind::kInvalidUtf8);
    // A surrogate's start at the end: each of its bytes is malformed on its own.
    EXPECT_EQ(EncodeLossy("a\xED\xBD", Named("GBK")).bytes, "a??");
}

// For text the code page can hold, the lossy path must give the same bytes as the strict one and
// report nothing.
TEST(Lossy, LosesNothingWhereTheCodePageHoldsTheText) {
    const LossyEncodeResult r = EncodeLossy("你好，世界", Named("GBK"));
    EXPECT_EQ(r.bytes, Encode("你好，世界", Named("GBK")).bytes);
    EXPECT_TRUE(r.replaced.empty());
}

// Bad bytes are tried behind or between 40 ASCII characters as well as alone, so a fast path for
// ASCII runs must hand over correctly. The good row uses the last two-byte character and the last
// code point. Among the bad ones, "\xE0\x9F\xBF" spells U+07FF in three bytes and
// "\xF4\x90\x80\x80" would be U+110000.
TEST(Utf8, ValidOnlyWhenWellFormed) {
    const std::string ascii(40, 'x');  // runs longer than one vector block
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {ascii + "你好😀\u07FF\U0010FFFF", true},
        {ascii + "\xFF", false},
        {ascii + "\x80" + ascii, false},  // stray continuation byte
        {"\xC0\x80", false},              // overlong NUL
        {"\xE0\x9F\xBF", false},          // overlong three-byte form
        {"\xED\xA0\x80", false},          // surrogate
        {"\xF4\x90\x80\x80", false},      // past U+10FFFF
        {"\xE4\xBD", false},              // cut off
        {"\xE4\xBD" + ascii, false},
    };
    for (const auto& [bytes, valid] : cases) EXPECT_EQ(IsValidUtf8(bytes), valid) << bytes.size();
}

// Fixes the whole wording, one sentence for each kind of error.
TEST(Describe, NamesTheCharacterItsPositionAndTheEncoding) {
    EXPECT_EQ(DescribeError(At(ErrorKind::kUnmappable, 6, 2, "€", U'€'), Named("Shift_JIS")),
              "character U+20AC (€) at character index 2, byte offset 6 has no Shift_JIS form");
    EXPECT_EQ(DescribeError(At(ErrorKind::kInvalidBytes, 2, 1, "\x81\x20"), Named("GBK")),
              "bytes 0x81 0x20 at character index 1, byte offset 2 are not valid GBK");
    // The incomplete flag selects this sentence, which speaks of text that ends too early and
    // leaves out the encoding's name, although GBK is passed in.
    EXPECT_EQ(DescribeError(At(ErrorKind::kInvalidUtf8, 3, 1, "\xE5\xA5", 0, true), Named("GBK")),
              "text ends inside a UTF-8 character (0xE5 0xA5) at character index 1, byte offset 3");
}

}  // namespace
}  // namespace kalvex::codepage
