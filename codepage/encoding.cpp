// SPDX-License-Identifier: MIT
#include "codepage/encoding.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "ascii_case.h"

namespace kalvex::codepage {
namespace {

using std::string_view_literals::operator""sv;

constexpr std::array kUtf8Aliases = {"utf8"sv};
// GB2312 and its byte form EUC-CN are subsets of GBK.
constexpr std::array kGbkAliases = {"gb2312"sv, "euc-cn"sv, "ms936"sv};
constexpr std::array<std::string_view, 0> kNoAliases = {};
constexpr std::array kBig5Aliases = {"big-5"sv};
constexpr std::array kShiftJisAliases = {"shift-jis"sv, "sjis"sv, "ms932"sv, "windows-31j"sv};
// Code page 949 (the Unified Hangul Code) holds all of EUC-KR; ks_c_5601-1987 is the name
// Windows itself gives it.
constexpr std::array kKoreanAliases = {"uhc"sv, "ks_c_5601-1987"sv};
// Code page 874 is TIS-620 with a few punctuation marks added.
constexpr std::array kThaiAliases = {"tis-620"sv};

constexpr std::array kEncodings = {
    Encoding{"UTF-8", kUtf8CodePage, kUtf8Aliases}, Encoding{"GBK", 936, kGbkAliases},
    Encoding{"GB18030", 54936, kNoAliases},         Encoding{"Big5", 950, kBig5Aliases},
    Encoding{"Shift_JIS", 932, kShiftJisAliases},   Encoding{"EUC-KR", 949, kKoreanAliases},
    Encoding{"Windows-874", 874, kThaiAliases},     Encoding{"Windows-1250", 1250, kNoAliases},
    Encoding{"Windows-1251", 1251, kNoAliases},     Encoding{"Windows-1252", 1252, kNoAliases},
    Encoding{"Windows-1253", 1253, kNoAliases},     Encoding{"Windows-1254", 1254, kNoAliases},
    Encoding{"Windows-1255", 1255, kNoAliases},     Encoding{"Windows-1256", 1256, kNoAliases},
    Encoding{"Windows-1257", 1257, kNoAliases},     Encoding{"Windows-1258", 1258, kNoAliases},
};

// The number in "936", "cp936" or "windows-936"; 0 for anything else.
int CodePageNumber(std::string_view name) {
    for (const std::string_view prefix : {"cp"sv, "windows-"sv}) {
        if (name.size() > prefix.size() &&
            detail::EqualsIgnoringAsciiCase(name.substr(0, prefix.size()), prefix)) {
            name.remove_prefix(prefix.size());
            break;
        }
    }
    if (name.empty() || name.size() > 5 || name[0] == '0') return 0;
    int number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    return error == std::errc() && end == name.data() + name.size() ? number : 0;
}

}  // namespace

std::span<const Encoding> KnownEncodings() { return kEncodings; }

std::optional<Encoding> EncodingForCodePage(int codePage) {
    for (const Encoding& encoding : kEncodings) {
        if (encoding.codePage == codePage) return encoding;
    }
    return std::nullopt;
}

std::optional<Encoding> FindEncoding(std::string_view name) {
    if (const int number = CodePageNumber(name); number != 0) return EncodingForCodePage(number);
    for (const Encoding& encoding : kEncodings) {
        if (detail::EqualsIgnoringAsciiCase(name, encoding.name)) return encoding;
        for (const std::string_view alias : encoding.aliases) {
            if (detail::EqualsIgnoringAsciiCase(name, alias)) return encoding;
        }
    }
    return std::nullopt;
}

Encoding Utf8Encoding() { return kEncodings.front(); }

std::vector<std::string> AcceptedNames(const Encoding& encoding) {
    const std::string number = std::to_string(encoding.codePage);
    std::vector<std::string> names = {std::string(encoding.name), number, "cp" + number,
                                      "windows-" + number};
    for (const std::string_view alias : encoding.aliases) names.emplace_back(alias);
    return names;
}

}  // namespace kalvex::codepage
