// SPDX-License-Identifier: MIT
// Every encoding the program offers, one row each, and all that the program knows about it:
// its names, how glibc's iconv calls it, how wide its characters are, the scripts it was made
// for, how often peers write in it, what uchardet calls it and the languages whose Windows
// systems write in it. Everything that knows a code page reads it here, and every cache kept per
// code page is sized from it: adding a code page is one row (and its tests).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "codepage/encoding.h"
#include "language_letters.h"

namespace kalvex::codepage::detail {

using std::string_view_literals::operator""sv;

// The numbers code refers to by name: the Chinese, Japanese and Korean code pages, whose
// character tables the detector reads.
inline constexpr int kGbkCodePage = 936;
inline constexpr int kGb18030CodePage = 54936;
inline constexpr int kBig5CodePage = 950;
inline constexpr int kShiftJisCodePage = 932;
inline constexpr int kKoreanCodePage = 949;

enum class Width : std::uint8_t {
    kUnicode,     // any character
    kSingleByte,  // one byte a character: every byte reads alone
    kMultiByte,   // ASCII and two-byte characters (four in GB18030)
};

// Scripts as the detector tells them apart.
enum class Script : std::uint8_t {
    kNone,  // ASCII punctuation, digits, space, symbols: no script of their own
    kAsciiLetter,
    kLatin,  // letters beyond ASCII
    kCyrillic,
    kGreek,
    kThai,
    kHebrew,
    kArabic,
    kHan,
    kKana,
    kHangul,
};

using ScriptSet = std::uint16_t;
constexpr ScriptSet Scripts(std::initializer_list<Script> scripts) {
    ScriptSet set = 0;
    for (const Script s : scripts) set = ScriptSet(set | (1u << unsigned(s)));
    return set;
}
inline constexpr ScriptSet kEveryScript = 0xFFFF;

struct CodePageRow {
    Encoding encoding;  // name, number, aliases, shown by name in the menu
    std::string_view iconvName;
    Width width;
    ScriptSet scripts;  // the ones it was made for; ASCII belongs to every code page
    // How likely a text of unknown origin is in it, in the detector's units (nats), before the
    // bytes are read. Not the reader's own: that one gains on top of this.
    double prior;
    std::span<const std::string_view> detectorNames;  // uchardet's names it stands for
    // The letters beyond ASCII of each language it serves, for a Latin-script code page. A
    // letter the code page holds but none of its languages writes (ø or ³ read from Polish bytes
    // in Windows-1252) is rare: it is what another code page's bytes look like. Empty: one that
    // holds every script, or none of Latin's beyond ASCII.
    std::span<const LanguageLetters> latinLanguages;
    // For such a code page: how much likelier each ASCII letter a..z is in its languages' texts
    // than in the Latin-script ones' together (ln of the ratio). Empty: no weight either way.
    std::span<const double> asciiLetters;
    // The languages (ISO 639 codes, space-separated) whose Windows systems write in it.
    std::string_view languages;
};

inline constexpr std::array kUtf8Aliases = {"utf8"sv};
// GB2312 and its byte form EUC-CN are subsets of GBK.
inline constexpr std::array kGbkAliases = {"gb2312"sv, "euc-cn"sv, "ms936"sv};
inline constexpr std::array<std::string_view, 0> kNoNames = {};
inline constexpr std::array kBig5Aliases = {"big-5"sv};
inline constexpr std::array kShiftJisAliases = {"shift-jis"sv, "sjis"sv, "ms932"sv,
                                                "windows-31j"sv};
// Code page 949 (the Unified Hangul Code) holds all of EUC-KR; ks_c_5601-1987 is the name
// Windows itself gives it.
inline constexpr std::array kKoreanAliases = {"uhc"sv, "ks_c_5601-1987"sv};
// Code page 874 is TIS-620 with a few punctuation marks added.
inline constexpr std::array kThaiAliases = {"tis-620"sv};

// uchardet's names, each read as the Windows code page that holds it (a superset, or the same
// script's table).
inline constexpr std::array kUtf8Detected = {"UTF-8"sv};
inline constexpr std::array kGbkDetected = {"GB18030"sv};
inline constexpr std::array kBig5Detected = {"BIG5"sv};
inline constexpr std::array kShiftJisDetected = {"SHIFT_JIS"sv};
inline constexpr std::array kKoreanDetected = {"EUC-KR"sv, "UHC"sv};
inline constexpr std::array kThaiDetected = {"TIS-620"sv, "ISO-8859-11"sv};
inline constexpr std::array k1250Detected = {"WINDOWS-1250"sv, "ISO-8859-2"sv};
inline constexpr std::array k1251Detected = {"WINDOWS-1251"sv, "ISO-8859-5"sv};
inline constexpr std::array k1252Detected = {"WINDOWS-1252"sv, "ISO-8859-1"sv, "ISO-8859-15"sv};
inline constexpr std::array k1253Detected = {"WINDOWS-1253"sv, "ISO-8859-7"sv};
inline constexpr std::array k1254Detected = {"WINDOWS-1254"sv, "ISO-8859-9"sv};
inline constexpr std::array k1255Detected = {"WINDOWS-1255"sv, "ISO-8859-8"sv};
inline constexpr std::array k1256Detected = {"WINDOWS-1256"sv, "ISO-8859-6"sv};
inline constexpr std::array k1257Detected = {"WINDOWS-1257"sv, "ISO-8859-13"sv};
inline constexpr std::array k1258Detected = {"WINDOWS-1258"sv, "VISCII"sv};

// In the menu's order: UTF-8, the Chinese, Japanese and Korean code pages, then Windows-874 and
// the Windows-125x code pages in number order.
inline constexpr std::array kCodePages = {
    CodePageRow{{"UTF-8", kUtf8CodePage, kUtf8Aliases, true},
                "UTF-8",
                Width::kUnicode,
                kEveryScript,
                0,
                kUtf8Detected,
                {},
                {},
                ""},
    CodePageRow{{"GBK", kGbkCodePage, kGbkAliases, true},
                "CP936",
                Width::kMultiByte,
                Scripts({Script::kHan}),
                0,
                kGbkDetected,
                {},
                {},
                "zh"},
    // Reads all that GBK reads, the same: only bytes GBK rejects make it the likelier.
    CodePageRow{{"GB18030", kGb18030CodePage, kNoNames, true},
                "GB18030",
                Width::kMultiByte,
                kEveryScript,
                -3,
                kNoNames,
                {},
                {},
                ""},
    CodePageRow{{"Big5", kBig5CodePage, kBig5Aliases, true},
                "CP950",
                Width::kMultiByte,
                Scripts({Script::kHan}),
                -1,
                kBig5Detected,
                {},
                {},
                ""},
    CodePageRow{{"Shift_JIS", kShiftJisCodePage, kShiftJisAliases, true},
                "CP932",
                Width::kMultiByte,
                Scripts({Script::kHan, Script::kKana}),
                -1,
                kShiftJisDetected,
                {},
                {},
                "ja"},
    CodePageRow{{"EUC-KR", kKoreanCodePage, kKoreanAliases, true},
                "CP949",
                Width::kMultiByte,
                Scripts({Script::kHan, Script::kHangul}),
                -1,
                kKoreanDetected,
                {},
                {},
                "ko"},
    CodePageRow{{"Windows-874", 874, kThaiAliases, false},
                "CP874",
                Width::kSingleByte,
                Scripts({Script::kThai}),
                -1,
                kThaiDetected,
                {},
                {},
                "th"},
    CodePageRow{{"Windows-1250", 1250, kNoNames, false},
                "CP1250",
                Width::kSingleByte,
                Scripts({Script::kLatin}),
                -1,
                k1250Detected,
                kCentralEuropeanLanguages,
                kWindows1250AsciiLetters,
                "pl cs sk hu sl hr ro sq bs"},
    CodePageRow{{"Windows-1251", 1251, kNoNames, true},
                "CP1251",
                Width::kSingleByte,
                Scripts({Script::kCyrillic}),
                -1,
                k1251Detected,
                {},
                {},
                "ru uk bg be sr mk kk ky tt mn"},
    CodePageRow{{"Windows-1252", 1252, kNoNames, true},
                "CP1252",
                Width::kSingleByte,
                Scripts({Script::kLatin}),
                -0.5,
                k1252Detected,
                kWesternLanguages,
                kWindows1252AsciiLetters,
                "en af ca cy da de es eu fi fo fr ga gd gl id is it lb ms nb nl nn no pt sv sw"},
    CodePageRow{{"Windows-1253", 1253, kNoNames, false},
                "CP1253",
                Width::kSingleByte,
                Scripts({Script::kGreek}),
                -1,
                k1253Detected,
                {},
                {},
                "el"},
    CodePageRow{{"Windows-1254", 1254, kNoNames, false},
                "CP1254",
                Width::kSingleByte,
                Scripts({Script::kLatin}),
                -1,
                k1254Detected,
                kTurkishLanguages,
                kWindows1254AsciiLetters,
                "tr az"},
    CodePageRow{{"Windows-1255", 1255, kNoNames, false},
                "CP1255",
                Width::kSingleByte,
                Scripts({Script::kHebrew}),
                -1,
                k1255Detected,
                {},
                {},
                "he iw"},
    CodePageRow{{"Windows-1256", 1256, kNoNames, false},
                "CP1256",
                Width::kSingleByte,
                Scripts({Script::kArabic}),
                -1,
                k1256Detected,
                {},
                {},
                "ar fa ur"},
    CodePageRow{{"Windows-1257", 1257, kNoNames, false},
                "CP1257",
                Width::kSingleByte,
                Scripts({Script::kLatin}),
                -1,
                k1257Detected,
                kBalticLanguages,
                kWindows1257AsciiLetters,
                "et lv lt"},
    CodePageRow{{"Windows-1258", 1258, kNoNames, false},
                "CP1258",
                Width::kSingleByte,
                Scripts({Script::kLatin}),
                -1,
                k1258Detected,
                kVietnameseLanguages,
                kWindows1258AsciiLetters,
                "vi"},
};

inline constexpr std::size_t kCodePageCount = kCodePages.size();

// The row's place in kCodePages; every encoding there is is one of its rows.
std::size_t RowIndex(const Encoding& encoding);
const CodePageRow& RowOf(const Encoding& encoding);
// Null for a number no row has.
const CodePageRow* RowOf(int codePage);

}  // namespace kalvex::codepage::detail
