// SPDX-License-Identifier: MIT
// The encodings Kalvex reads and writes texts in, looked up by name, by code page number or by the
// user's language. Every legacy encoding here is read as the Windows code page of that name:
// those are the bytes the peers' systems actually write, and each Windows table is a superset of
// the ISO or national one it is named after (GBK holds GB2312, code page 949 holds EUC-KR, 950 and
// 1252 add the euro sign), so a text in the narrower form reads the same.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalvex::codepage {

// One encoding. The views point into a table inside the library, so copies are cheap and stay
// valid for the life of the program.
struct Encoding {
    std::string_view name;  // how the user sees it: "GBK", "Big5", "Windows-1251", "UTF-8"
    int codePage;           // Windows code page number: 936, 950, 1251, 54936 (GB18030), 65001
    // Further names read besides the name and the number forms (NNN, cpNNN, windows-NNN).
    std::span<const std::string_view> aliases;
    // One that most peers write in: the window's menu shows it by name, the rest under "其他".
    bool common = false;

    friend bool operator==(const Encoding& a, const Encoding& b) {
        return a.codePage == b.codePage;
    }
};

inline constexpr int kUtf8CodePage = 65001;

// Every known encoding, in the order the window's menu lists them: UTF-8 first, then the
// Chinese, Japanese and Korean ones, then the Windows-874 and Windows-125x code pages in number
// order. Both front ends offer exactly these, and "auto" weighs every one of them.
std::span<const Encoding> KnownEncodings();

// Reads a name case-insensitively: the number ("936"), "cp936", "windows-936", the display name
// ("GBK") or an alias ("gb2312"). Empty when the name is unknown.
std::optional<Encoding> FindEncoding(std::string_view name);

std::optional<Encoding> EncodingForCodePage(int codePage);

Encoding Utf8Encoding();

// Every spelling FindEncoding reads for `encoding`, the display name first, as a help text
// lists them: "GBK", "936", "cp936", "windows-936", "gb2312", ...
std::vector<std::string> AcceptedNames(const Encoding& encoding);

// The code page a Windows system set to this language writes in, from a POSIX locale name
// ("zh_TW.UTF-8", "sr_RS@latin") or a language tag ("zh-Hant-TW", "pt-BR"). Chinese of Taiwan,
// Hong Kong and Macao is Big5; any language not listed, and "C", give GBK (936).
Encoding EncodingForLocale(std::string_view locale);

}  // namespace kalvex::codepage
