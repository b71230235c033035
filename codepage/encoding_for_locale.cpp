// SPDX-License-Identifier: MIT
// The code page a Windows system set to a language writes in, looked up from a locale name or a
// language tag: the languages each Windows code page serves, and the regions that change it.
#include <array>
#include <string>

#include "ascii_case.h"
#include "codepage/encoding.h"

namespace kalvex::codepage {
namespace {

using std::string_view_literals::operator""sv;

struct LanguageCodePage {
    std::string_view language;
    int codePage;
};

// The ANSI code page Windows gives each language.
constexpr std::array kLanguages = {
    LanguageCodePage{"ja", 932},
    LanguageCodePage{"ko", 949},
    // Cyrillic
    LanguageCodePage{"ru", 1251},
    LanguageCodePage{"uk", 1251},
    LanguageCodePage{"bg", 1251},
    LanguageCodePage{"be", 1251},
    LanguageCodePage{"sr", 1251},
    LanguageCodePage{"mk", 1251},
    LanguageCodePage{"kk", 1251},
    LanguageCodePage{"ky", 1251},
    LanguageCodePage{"tt", 1251},
    LanguageCodePage{"mn", 1251},
    // Central European
    LanguageCodePage{"pl", 1250},
    LanguageCodePage{"cs", 1250},
    LanguageCodePage{"sk", 1250},
    LanguageCodePage{"hu", 1250},
    LanguageCodePage{"sl", 1250},
    LanguageCodePage{"hr", 1250},
    LanguageCodePage{"ro", 1250},
    LanguageCodePage{"sq", 1250},
    LanguageCodePage{"bs", 1250},
    LanguageCodePage{"el", 1253},
    LanguageCodePage{"tr", 1254},
    LanguageCodePage{"az", 1254},
    LanguageCodePage{"he", 1255},
    LanguageCodePage{"iw", 1255},
    LanguageCodePage{"ar", 1256},
    LanguageCodePage{"fa", 1256},
    LanguageCodePage{"ur", 1256},
    LanguageCodePage{"et", 1257},
    LanguageCodePage{"lv", 1257},
    LanguageCodePage{"lt", 1257},
    LanguageCodePage{"vi", 1258},
    LanguageCodePage{"th", 874},
    // Western European
    LanguageCodePage{"en", 1252},
    LanguageCodePage{"af", 1252},
    LanguageCodePage{"ca", 1252},
    LanguageCodePage{"cy", 1252},
    LanguageCodePage{"da", 1252},
    LanguageCodePage{"de", 1252},
    LanguageCodePage{"es", 1252},
    LanguageCodePage{"eu", 1252},
    LanguageCodePage{"fi", 1252},
    LanguageCodePage{"fo", 1252},
    LanguageCodePage{"fr", 1252},
    LanguageCodePage{"ga", 1252},
    LanguageCodePage{"gd", 1252},
    LanguageCodePage{"gl", 1252},
    LanguageCodePage{"id", 1252},
    LanguageCodePage{"is", 1252},
    LanguageCodePage{"it", 1252},
    LanguageCodePage{"lb", 1252},
    LanguageCodePage{"ms", 1252},
    LanguageCodePage{"nb", 1252},
    LanguageCodePage{"nl", 1252},
    LanguageCodePage{"nn", 1252},
    LanguageCodePage{"no", 1252},
    LanguageCodePage{"pt", 1252},
    LanguageCodePage{"sv", 1252},
    LanguageCodePage{"sw", 1252},
};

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

int CodePageForLocale(std::string_view locale) {
    const LocaleParts parts = Split(locale);
    if (parts.language == "zh") {
        const bool traditional = parts.script == "hant" || parts.territory == "tw" ||
                                 parts.territory == "hk" || parts.territory == "mo";
        return traditional && parts.script != "hans" ? 950 : 936;
    }
    // Serbian written in Latin letters is Central European.
    if (parts.language == "sr" && (parts.script == "latn" || parts.script == "latin")) return 1250;
    for (const LanguageCodePage& entry : kLanguages) {
        if (entry.language == parts.language) return entry.codePage;
    }
    return 936;
}

}  // namespace

Encoding EncodingForLocale(std::string_view locale) {
    return *EncodingForCodePage(CodePageForLocale(locale));
}

}  // namespace kalvex::codepage
