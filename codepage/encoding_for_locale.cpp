// SPDX-License-Identifier: MIT
// The code page a Windows system set to a language writes in, looked up from a locale name or a
// language tag: the languages each code page serves (the table of code pages), and the regions
// and scripts that change it.
#include <array>
#include <string>

#include "ascii_case.h"
#include "code_page_table.h"
#include "codepage/encoding.h"

namespace kalvex::codepage {
namespace {

// The parts of "ll_CC.codeset@modifier" or "ll-Ssss-CC" that choose the code page, lower-cased.
struct LocaleParts {
    std::string language;
    std::string script;     // a four-letter script subtag, or the modifier ("latin")
    std::string territory;  // two letters or three digits
};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = detail::AsciiLower(c);
    return out;
}

LocaleParts Split(std::string_view locale) {
    LocaleParts parts;
    std::string_view modifier;
    if (const auto at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    locale = locale.substr(0, locale.find('.'));
    bool first = true;
    while (!locale.empty()) {
        const auto cut = locale.find_first_of("_-");
        const std::string_view part = locale.substr(0, cut);
        locale = cut == std::string_view::npos ? std::string_view() : locale.substr(cut + 1);
        if (first) {
            parts.language = Lower(part);
            first = false;
        } else if (part.size() == 4) {
            parts.script = Lower(part);
        } else if (part.size() == 2 || part.size() == 3) {
            parts.territory = Lower(part);
        }
    }
    if (parts.script.empty()) parts.script = Lower(modifier);
    return parts;
}

bool ListsLanguage(std::string_view languages, std::string_view language) {
    while (!languages.empty()) {
        const auto space = languages.find(' ');
        if (languages.substr(0, space) == language) return true;
        languages =
            space == std::string_view::npos ? std::string_view() : languages.substr(space + 1);
    }
    return false;
}

// Any language not listed, and "C", give GBK, the code page most peers write in.
int CodePageForLocale(std::string_view locale) {
    const LocaleParts parts = Split(locale);
    if (parts.language.empty()) return detail::kGbkCodePage;
    if (parts.language == "zh") {
        const bool traditional = parts.script == "hant" || parts.territory == "tw" ||
                                 parts.territory == "hk" || parts.territory == "mo";
        return traditional && parts.script != "hans" ? detail::kBig5CodePage : detail::kGbkCodePage;
    }
    // Serbian written in Latin letters is Central European, as Croatian is.
    if (parts.language == "sr" && (parts.script == "latn" || parts.script == "latin")) {
        return CodePageForLocale("hr");
    }
    for (const detail::CodePageRow& row : detail::kCodePages) {
        if (ListsLanguage(row.languages, parts.language)) return row.encoding.codePage;
    }
    return detail::kGbkCodePage;
}

}  // namespace

Encoding EncodingForLocale(std::string_view locale) {
    return *EncodingForCodePage(CodePageForLocale(locale));
}

}  // namespace kalvex::codepage
