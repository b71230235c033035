// SPDX-License-Identifier: MIT
// The letters beyond ASCII that each Latin-script language writes, and how often: what the
// detector weighs a reading's letters by. A text is written in one language, so a reading
// whose letters no single language shares (à, á and ð together: Lithuanian bytes read in
// Windows-1252) is an unlikely one.
#pragma once

#include <span>
#include <string_view>

namespace kalvex::codepage::detail {

// A letter (in lower case) and ln of its share of the language's running text. A capital weighs
// a little less.
struct LetterWeight {
    char32_t lower;
    double logLikelihood;
};

struct LanguageLetters {
    std::string_view language;  // ISO 639 code
    std::span<const LetterWeight> letters;
};

inline constexpr LetterWeight kFrench[] = {
    {U'é', -3.9}, {U'è', -6}, {U'à', -6},   {U'ç', -7},  {U'ê', -6.8},
    {U'â', -8},   {U'ô', -8}, {U'î', -8.5}, {U'û', -9},  {U'ù', -8.5},
    {U'ë', -9.5}, {U'ï', -9}, {U'œ', -9},   {U'ü', -10}, {U'ÿ', -12},
};
inline constexpr LetterWeight kGerman[] = {
    {U'ä', -5}, {U'ö', -5.5}, {U'ü', -4.8}, {U'ß', -5.8}, {U'é', -10},
};
inline constexpr LetterWeight kSpanish[] = {
    {U'á', -5.8}, {U'é', -5.2}, {U'í', -5.2}, {U'ó', -4.9}, {U'ú', -6.5}, {U'ñ', -5.9}, {U'ü', -9},
};
inline constexpr LetterWeight kPortuguese[] = {
    {U'ã', -4.9}, {U'á', -5.7}, {U'é', -5.7}, {U'í', -6},   {U'ó', -6.3}, {U'ú', -6.8},
    {U'ç', -5.2}, {U'ê', -6.2}, {U'â', -6.7}, {U'ô', -6.7}, {U'õ', -6.8}, {U'à', -7},
};
inline constexpr LetterWeight kItalian[] = {
    {U'à', -6.3}, {U'è', -5.7}, {U'é', -7.5}, {U'ì', -7.2}, {U'ò', -6.6}, {U'ù', -7.2},
};
inline constexpr LetterWeight kDutch[] = {
    {U'ë', -8}, {U'é', -8}, {U'ï', -9}, {U'ö', -10}, {U'è', -10},
};
inline constexpr LetterWeight kSwedishFinnish[] = {
    {U'ä', -3.6}, {U'ö', -5}, {U'å', -5}, {U'é', -10}, {U'š', -11}, {U'ž', -11},
};
inline constexpr LetterWeight kDanishNorwegian[] = {
    {U'æ', -6},
    {U'ø', -5},
    {U'å', -5.5},
    {U'é', -10},
};
inline constexpr LetterWeight kPolish[] = {
    {U'ą', -4.9}, {U'ć', -6.2}, {U'ę', -4.7}, {U'ł', -4},   {U'ń', -5.7},
    {U'ó', -4.8}, {U'ś', -5.5}, {U'ź', -7.4}, {U'ż', -4.8},
};
inline constexpr LetterWeight kCzech[] = {
    {U'á', -4.1}, {U'č', -5},   {U'ď', -7.5}, {U'é', -4.6}, {U'ě', -4.4},
    {U'í', -3.9}, {U'ň', -7},   {U'ó', -8.5}, {U'ř', -5.1}, {U'š', -5.2},
    {U'ť', -6.6}, {U'ú', -6.7}, {U'ů', -5.9}, {U'ý', -4.5}, {U'ž', -5},
};
inline constexpr LetterWeight kSlovak[] = {
    {U'á', -4}, {U'ä', -8},   {U'č', -5},   {U'ď', -6.5}, {U'é', -5}, {U'í', -4.4},
    {U'ĺ', -8}, {U'ľ', -5.5}, {U'ň', -6.5}, {U'ó', -6.8}, {U'ô', -6}, {U'ŕ', -8.5},
    {U'š', -5}, {U'ť', -5.5}, {U'ú', -5.5}, {U'ý', -4.6}, {U'ž', -5},
};
inline constexpr LetterWeight kHungarian[] = {
    {U'á', -3.4}, {U'é', -3.4}, {U'í', -6},   {U'ó', -4.5}, {U'ö', -4.5},
    {U'ő', -4.8}, {U'ú', -5.8}, {U'ü', -5.7}, {U'ű', -6.8},
};
inline constexpr LetterWeight kRomanian[] = {
    {U'ă', -3.7}, {U'â', -5.3}, {U'î', -5}, {U'ș', -4.5}, {U'ş', -4.5}, {U'ț', -4.5}, {U'ţ', -4.5},
};
// Croatian, Slovenian and Bosnian.
inline constexpr LetterWeight kSouthSlavic[] = {
    {U'č', -4.6}, {U'ć', -5.8}, {U'đ', -7}, {U'š', -4.6}, {U'ž', -5},
};
inline constexpr LetterWeight kAlbanian[] = {{U'ë', -2.5}, {U'ç', -6}};
inline constexpr LetterWeight kTurkish[] = {
    {U'ç', -4.8}, {U'ğ', -4.9}, {U'ı', -3.3}, {U'ö', -4.8}, {U'ş', -4.2},
    {U'ü', -3.9}, {U'â', -8},   {U'î', -9},   {U'û', -9},
};
inline constexpr LetterWeight kLithuanian[] = {
    {U'ą', -5},   {U'č', -5.9}, {U'ę', -6.5}, {U'ė', -4.7}, {U'į', -5.3},
    {U'š', -4.3}, {U'ų', -5},   {U'ū', -5.6}, {U'ž', -4.6},
};
inline constexpr LetterWeight kLatvian[] = {
    {U'ā', -3},   {U'č', -6},   {U'ē', -4.2}, {U'ģ', -7}, {U'ī', -4},   {U'ķ', -7},
    {U'ļ', -6.5}, {U'ņ', -5.3}, {U'š', -4.6}, {U'ū', -5}, {U'ž', -5.8},
};
inline constexpr LetterWeight kEstonian[] = {
    {U'ä', -3.8}, {U'õ', -4.5}, {U'ö', -6.5}, {U'ü', -4.7}, {U'š', -9}, {U'ž', -10},
};
// Without the tone marks, which are weighed on their own.
inline constexpr LetterWeight kVietnamese[] = {
    {U'à', -5}, {U'á', -5}, {U'â', -5}, {U'ã', -6},   {U'è', -6}, {U'é', -5.5}, {U'ê', -5},
    {U'ì', -6}, {U'í', -6}, {U'ò', -6}, {U'ó', -5.5}, {U'ô', -5}, {U'õ', -7},   {U'ù', -6},
    {U'ú', -6}, {U'ý', -7}, {U'ă', -5}, {U'đ', -5},   {U'ơ', -5}, {U'ư', -4.5},
};

#include "ascii_letter_weights.inc"

inline constexpr LanguageLetters kWesternLanguages[] = {
    {"fr", kFrench},  {"de", kGerman}, {"es", kSpanish},        {"pt", kPortuguese},
    {"it", kItalian}, {"nl", kDutch},  {"sv", kSwedishFinnish}, {"da", kDanishNorwegian},
};
inline constexpr LanguageLetters kCentralEuropeanLanguages[] = {
    {"pl", kPolish},   {"cs", kCzech},       {"sk", kSlovak},   {"hu", kHungarian},
    {"ro", kRomanian}, {"hr", kSouthSlavic}, {"sq", kAlbanian},
};
inline constexpr LanguageLetters kTurkishLanguages[] = {{"tr", kTurkish}};
inline constexpr LanguageLetters kBalticLanguages[] = {
    {"lt", kLithuanian}, {"lv", kLatvian}, {"et", kEstonian}};
inline constexpr LanguageLetters kVietnameseLanguages[] = {{"vi", kVietnamese}};

}  // namespace kalvex::codepage::detail
