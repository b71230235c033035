// SPDX-License-Identifier: MIT
#include "plausibility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "code_page_table.h"
#include "common_characters.h"

namespace kalvex::codepage::detail {
namespace {

// Where a character stands: its script, how likely it is (ln of its share of running text), and
// for letters whether it is a capital and whether it is a vowel.
struct Character {
    Script script = Script::kNone;
    double logLikelihood = 0;
    bool upper = false;
    bool vowel = false;
    char32_t latinLower = 0;  // a Latin letter beyond ASCII: its small form
};

constexpr double kRare = -11;
// How much the ASCII letters' mix counts towards one Latin-script code page over another.
constexpr double kAsciiLetterWeight = 2;
constexpr double kImpossible = -15;

// Letters beyond ASCII in the Latin-script languages of all the code pages together, for a text
// read in one that holds any script (or none of Latin's letters beyond ASCII). Icelandic ð þ and
// the like stay rare: they are what Turkish and Vietnamese bytes look like in the wrong code page.
constexpr LetterWeight kLatin[] = {
    {U'é', -4},   {U'è', -5.5}, {U'à', -5.5}, {U'ç', -5.5}, {U'ü', -5},   {U'ö', -5.5},
    {U'ä', -5.5}, {U'ß', -6.5}, {U'ñ', -6.5}, {U'á', -5.5}, {U'í', -5.5}, {U'ó', -5.5},
    {U'ú', -6},   {U'ê', -6},   {U'â', -6.5}, {U'ô', -6.5}, {U'î', -7},   {U'û', -7.5},
    {U'ë', -7.5}, {U'ï', -7.5}, {U'ã', -6},   {U'õ', -7},   {U'ù', -7.5}, {U'ì', -7.5},
    {U'ò', -7.5}, {U'å', -7},   {U'ø', -7},   {U'æ', -7.5}, {U'œ', -7.5}, {U'ğ', -5.5},
    {U'ş', -5},   {U'ı', -4.5}, {U'ă', -5},   {U'ơ', -5},   {U'ư', -4.5}, {U'đ', -5},
    {U'č', -6},   {U'š', -6},   {U'ž', -6},   {U'ř', -6.5}, {U'ě', -6.5}, {U'ů', -7},
    {U'ł', -6},   {U'ą', -6.5}, {U'ę', -6.5}, {U'ś', -6.5}, {U'ć', -6.5}, {U'ń', -7},
    {U'ź', -7.5}, {U'ż', -6.5}, {U'ő', -7},   {U'ű', -7.5}, {U'ľ', -7.5}, {U'ť', -7.5},
    {U'ď', -7.5}, {U'ň', -7.5}, {U'ţ', -7},   {U'ā', -6.5}, {U'ē', -6.5}, {U'ī', -6.5},
    {U'ū', -6.5}, {U'ė', -6.5}, {U'į', -7},   {U'ų', -7},   {U'ķ', -7.5}, {U'ļ', -7.5},
    {U'ņ', -7.5}, {U'ģ', -7.5}, {U'ý', -10},  {U'ÿ', -9.5}, {U'ð', -12},  {U'þ', -12},
};

// Russian letter frequencies, а to я; the letters of the other Cyrillic alphabets come after.
constexpr double kRussian[32] = {-2.5, -4.1, -3.1, -4.1, -3.5, -2.4, -4.7, -4.1, -2.6, -4.4, -3.3,
                                 -3.1, -3.4, -2.7, -2.2, -3.6, -3.1, -2.9, -2.8, -3.6, -5.8, -4.5,
                                 -5.3, -4.3, -4.9, -5.7, -7.5, -4.0, -4.1, -5.9, -5.2, -3.9};
constexpr std::u32string_view kCyrillicVowels = U"аеёиоуыэюяіїєў";

// Greek letter frequencies, α to ω (ς at the place of its capital's gap).
constexpr double kGreek[25] = {-2.2, -4.9, -3.9, -4.1, -2.5, -5.5, -3.0, -4.3, -2.5,
                               -3.2, -3.6, -3.4, -2.7, -5.3, -2.3, -3.2, -3.0, -3.7,
                               -2.7, -2.5, -3.2, -4.8, -4.4, -6.2, -4.0};
constexpr std::u32string_view kGreekVowels = U"αεηιουωάέήίόύώϊϋΐΰ";

// Hebrew letter frequencies, א to ת, final forms in their places.
constexpr double kHebrew[27] = {-3.0, -3.3, -4.5, -3.8, -2.5, -2.3, -4.6, -4.0, -4.5,
                                -2.2, -5.0, -3.7, -2.9, -3.5, -3.0, -4.0, -3.4, -4.2,
                                -3.7, -6.0, -4.0, -6.0, -4.5, -4.0, -3.0, -3.3, -3.0};

bool IsBetween(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// Hebrew writes five letters in a final form at the end of a word, and only there.
bool IsHebrewFinal(char32_t c) {
    return c == U'ך' || c == U'ם' || c == U'ן' || c == U'ף' || c == U'ץ';
}
bool HasHebrewFinal(char32_t c) {
    return c == U'כ' || c == U'מ' || c == U'נ' || c == U'פ' || c == U'צ';
}

// A Greek vowel with the accent that every word of more than one syllable carries.
bool IsGreekAccented(char32_t c) {
    return std::u32string_view(U"άέήίόύώΐΰΆΈΉΊΌΎΏ").find(c) != std::u32string_view::npos;
}

double LetterLikelihood(std::span<const LetterWeight> letters, char32_t lower) {
    for (const LetterWeight& w : letters) {
        if (w.lower == lower) return w.logLikelihood;
    }
    return kRare;
}

Character LatinLetter(char32_t c, int codePage) {
    Character ch{Script::kLatin, kRare};
    char32_t lower = c;
    if ((IsBetween(c, 0xC0, 0xDE) && c != 0xD7)) {
        lower = c + 0x20;
    } else if (IsBetween(c, 0x100, 0x17F) && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149) {
        // Pairs at even code points; a few runs are at odd ones.
        const bool oddPairs = IsBetween(c, 0x139, 0x148) || IsBetween(c, 0x179, 0x17E);
        if ((c % 2 == 0) != oddPairs) lower = c + 1;
    } else if (c == 0x130) {
        lower = U'ı';  // İ is the capital of i; weigh it like dotless ı, its Turkish kin
    } else if (c == 0x1A0 || c == 0x1AF) {
        lower = c + 1;
    } else if (c == 0x110) {
        lower = U'đ';
    }
    ch.upper = lower != c;
    ch.latinLower = lower;
    const CodePageRow* row = RowOf(codePage);
    if (row != nullptr && !row->latinLanguages.empty()) {
        ch.logLikelihood = 0;  // weighed by each of the code page's languages in turn
    } else {
        ch.logLikelihood = LetterLikelihood(kLatin, lower) - (ch.upper ? 1.5 : 0);
    }
    ch.vowel = std::u32string_view(U"àáâãäåæèéêëìíîïòóôõöøùúûüýÿăąęěıœơưőűūāēīėįų").find(lower) !=
               std::u32string_view::npos;
    return ch;
}

Character CyrillicLetter(char32_t c) {
    Character ch{Script::kCyrillic, -8};
    char32_t lower = c;
    if (IsBetween(c, 0x410, 0x42F)) lower = c + 0x20;
    if (IsBetween(c, 0x400, 0x40F)) lower = c + 0x50;
    ch.upper = lower != c;
    if (IsBetween(lower, 0x430, 0x44F)) ch.logLikelihood = kRussian[lower - 0x430];
    if (lower == U'ё') ch.logLikelihood = -6;
    if (lower == U'і' || lower == U'ї' || lower == U'є' || lower == U'ў') ch.logLikelihood = -6.5;
    if (ch.upper) ch.logLikelihood -= 1.5;
    ch.vowel = kCyrillicVowels.find(lower) != std::u32string_view::npos;
    return ch;
}

Character GreekLetter(char32_t c) {
    Character ch{Script::kGreek, -9};
    char32_t lower = c;
    if (IsBetween(c, 0x391, 0x3A9)) lower = c + 0x20;
    if (c == 0x386) lower = U'ά';
    if (IsBetween(c, 0x388, 0x38A)) lower = c + 0x25;
    if (c == 0x38C) lower = U'ό';
    if (c == 0x38E || c == 0x38F) lower = c + 0x3F;
    ch.upper = lower != c;
    if (IsBetween(lower, 0x3B1, 0x3C9)) ch.logLikelihood = kGreek[lower - 0x3B1];
    if (lower == U'ς') ch.logLikelihood = -3.7;
    if (std::u32string_view(U"άέήίόύώ").find(lower) != std::u32string_view::npos) {
        ch.logLikelihood = -4.3;
    }
    if (lower == U'ϊ' || lower == U'ϋ') ch.logLikelihood = -8;
    if (ch.upper) ch.logLikelihood -= 1.5;
    ch.vowel = kGreekVowels.find(lower) != std::u32string_view::npos;
    return ch;
}

double PunctuationWeight(char32_t c) {
    switch (c) {
        case U'，':
        case U'。':
        case U'、':
        case U'！':
        case U'？':
        case U'：':
        case U'；':
        case U'（':
        case U'）':
        case U'“':
        case U'”':
        case U'‘':
        case U'’':
        case U'「':
        case U'」':
        case U'《':
        case U'》':
        case U'…':
        case U'—':
        case U'–':
        case U'·':
        case U'～':
        case U'ー':
            return -5;
        case U'«':
        case U'»':
        case U'¿':
        case U'¡':
        case U'€':
        case U'°':
            return -6.5;
        case 0xA0:
        case U'©':
        case U'£':
        case U'・':
        case U'『':
        case U'』':
        case U'【':
        case U'】':
        case U'•':
        case U'×':
            return -8;
        default:
            return kRare;
    }
}

// Thai letters and marks in three tiers of frequency: the few dozen most of a text is made of,
// the less used, and the rare (old letters, the doubled tone marks, signs).
double ThaiLikelihood(char32_t c) {
    constexpr std::u32string_view kCommon = U"านรอกเงม่ยัวล้ทิดตีสะคไบปหขุืู์แจพชโใำ";
    constexpr std::u32string_view kLessUsed = U"ถผฝฟภศษซญณธฉึ็ฮฐฒฑฎฏฌ";
    if (kCommon.find(c) != std::u32string_view::npos) return -3.2;
    if (kLessUsed.find(c) != std::u32string_view::npos) return -5.5;
    return -8;
}

Character Classify(char32_t c, int codePage) {
    if (c < 0x80) {
        const bool letter = IsBetween(c, 'a', 'z') || IsBetween(c, 'A', 'Z');
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return {Script::kNone, kImpossible};
        if (c == 0x7F) return {Script::kNone, kImpossible};
        return {letter ? Script::kAsciiLetter : Script::kNone, 0, IsBetween(c, 'A', 'Z'),
                std::u32string_view(U"aeiouyAEIOUY").find(c) != std::u32string_view::npos};
    }
    if (c < 0xA0) return {Script::kNone, kImpossible};  // C1 controls
    if (IsBetween(c, 0xC0, 0x24F) && c != 0xD7 && c != 0xF7) return LatinLetter(c, codePage);
    if (IsBetween(c, 0x1EA0, 0x1EF9)) {
        // Vietnamese letters with a tone mark.
        Character ch{Script::kLatin, -5, c % 2 == 0, true};
        if (IsBetween(c, 0x1EE4, 0x1EF1)) ch.vowel = true;
        return ch;
    }
    if (IsBetween(c, 0x300, 0x36F)) return {Script::kNone, kRare};  // weighed with its letter
    if (IsBetween(c, 0x370, 0x3FF)) return GreekLetter(c);
    if (IsBetween(c, 0x400, 0x4FF)) return CyrillicLetter(c);
    if (IsBetween(c, 0x5D0, 0x5EA)) return {Script::kHebrew, kHebrew[c - 0x5D0]};
    if (IsBetween(c, 0x591, 0x5C7)) return {Script::kHebrew, -5};
    if (c == 0x640) return {Script::kArabic, -8};  // the tatweel, a stretch of the line
    if (IsBetween(c, 0x621, 0x64A)) return {Script::kArabic, -3.2};
    if (IsBetween(c, 0x64B, 0x652)) return {Script::kArabic, -5};
    // The letters Persian and Urdu add (پ چ ژ ک گ ی ...), ک and ی as common as any.
    if (c == 0x6A9 || c == 0x6CC) return {Script::kArabic, -3.5};
    if (IsBetween(c, 0x671, 0x6D3)) return {Script::kArabic, -5};
    if (c == 0x60C || c == 0x61B || c == 0x61F) return {Script::kNone, -5};  // ، ؛ ؟
    if (IsBetween(c, 0x660, 0x669) || IsBetween(c, 0x6F0, 0x6F9)) return {Script::kNone, -6};
    // The zero-width non-joiner inside Persian words, the marks of direction in mixed text.
    if (c == 0x200C) return {Script::kNone, -6};
    if (c == 0x200E || c == 0x200F) return {Script::kNone, -7};
    if (IsBetween(c, 0xE01, 0xE4E)) return {Script::kThai, ThaiLikelihood(c)};
    if (IsBetween(c, 0xE50, 0xE59)) return {Script::kThai, -7};
    if (IsBetween(c, 0x3041, 0x3096)) return {Script::kKana, -4.5};
    if (IsBetween(c, 0x30A1, 0x30FA)) return {Script::kKana, -5.5};
    if (IsBetween(c, 0xFF66, 0xFF9F)) return {Script::kKana, -10};   // half-width katakana
    if (IsBetween(c, 0x3131, 0x318E)) return {Script::kHangul, -7};  // jamo: ㅋㅋ, ㅎㅎ
    if (IsBetween(c, 0xAC00, 0xD7A3)) {
        const Tier tier = HangulTier(c);
        return {Script::kHangul, tier == Tier::kTop ? -4.5 : tier == Tier::kCommon ? -7 : kRare};
    }
    if (IsBetween(c, 0x4E00, 0x9FFF)) {
        const Tier tier = IdeographTier(c, codePage);
        return {Script::kHan, tier == Tier::kTop ? -5.5 : tier == Tier::kCommon ? -8.5 : -12};
    }
    if (IsBetween(c, 0xE000, 0xF8FF)) return {Script::kNone, kImpossible};  // private use
    return {Script::kNone, PunctuationWeight(c)};
}

bool IsThaiMark(char32_t c) {
    return c == 0xE31 || IsBetween(c, 0xE34, 0xE3A) || IsBetween(c, 0xE47, 0xE4E);
}
bool IsThaiConsonant(char32_t c) { return IsBetween(c, 0xE01, 0xE2E); }
bool IsThaiToneMark(char32_t c) { return IsBetween(c, 0xE48, 0xE4B); }
bool IsThaiLeadingVowel(char32_t c) { return IsBetween(c, 0xE40, 0xE44); }

// Scripts that may meet inside a word without a space: CJK scripts with each other and with
// ASCII, a script with itself.
bool MayJoin(Script a, Script b) {
    if (a == b || a == Script::kNone || b == Script::kNone) return true;
    const auto cjk = [](Script s) { return s == Script::kHan || s == Script::kKana; };
    if (cjk(a) && cjk(b)) return true;
    const auto latin = [](Script s) { return s == Script::kAsciiLetter || s == Script::kLatin; };
    if (latin(a) && latin(b)) return true;
    return (a == Script::kAsciiLetter && (cjk(b) || b == Script::kHangul)) ||
           (b == Script::kAsciiLetter && (cjk(a) || a == Script::kHangul));
}

// Whether the code page was made for the script's language; ASCII and symbols belong to all.
bool IsNative(Script script, int codePage) {
    if (script == Script::kNone || script == Script::kAsciiLetter) return true;
    const CodePageRow* row = RowOf(codePage);
    return row != nullptr && (row->scripts & Scripts({script})) != 0;
}

// Signs that may stand between two letters of a word: apostrophes, the middle dot, dashes, the
// Hebrew geresh and gershayim, a no-break space, the soft hyphen, the marks of direction.
bool MayStandInWord(char32_t c) {
    return std::u32string_view(
               U"\u00A0\u00AD\u00B7\u2010\u2011\u2013\u2014\u2018\u2019"
               U"\u05F3\u05F4\u200C\u200D\u200E\u200F")
               .find(c) != std::u32string_view::npos;
}

bool IsCjk(Script s) { return s == Script::kHan || s == Script::kKana || s == Script::kHangul; }

// One CJK character alone against Latin letters (très read as tr鑣 s): the bytes of a Western
// text read in a double-byte code page, more likely than a Chinese word glued to a Latin one.
bool LoneCjkInLatinWord(Script before, Script at, Script after) {
    return IsCjk(at) && !IsCjk(before) && !IsCjk(after) &&
           (before == Script::kAsciiLetter || after == Script::kAsciiLetter);
}

}  // namespace

double Plausibility(std::u32string_view text, int codePage) {
    double score = 0;
    Character previous;
    char32_t previousCode = 0;
    Script beforePrevious = Script::kNone;
    // The word being read: its letters so far, whether one was a vowel, and its script.
    int wordLetters = 0;
    bool wordHasVowel = false;
    bool wordHasLower = false;
    bool wordHasAccent = false;
    bool previousUpper = false;
    Script wordScript = Script::kNone;
    const auto endWord = [&] {
        const bool alphabetic = wordScript == Script::kCyrillic || wordScript == Script::kGreek;
        if (alphabetic && wordLetters >= 2 && !wordHasVowel) score -= 5;
        // Greek in small letters accents every word of two syllables or more.
        if (wordScript == Script::kGreek && wordLetters >= 4 && wordHasLower && !wordHasAccent) {
            score -= 3;
        }
        if (wordScript == Script::kHebrew && wordLetters >= 2 && HasHebrewFinal(previousCode)) {
            score -= 3;
        }
        wordHasAccent = false;
        wordLetters = 0;
        wordHasVowel = false;
        wordHasLower = false;
        wordScript = Script::kNone;
    };
    // The Latin letters beyond ASCII, weighed by each language of the code page: the text is in
    // one of them.
    const CodePageRow* row = RowOf(codePage);
    const std::span<const LanguageLetters> languages =
        row != nullptr ? row->latinLanguages : std::span<const LanguageLetters>();
    std::vector<double> languageScores(languages.size(), 0.0);
    bool latinLetters = false;
    // Signs beyond ASCII right after a letter: followed by a letter again, they stand inside a
    // word, as the bytes of another code page's letters do (mo¿e, wy³¹cznie).
    int signsAfterLetter = 0;
    for (const char32_t c : text) {
        Character ch = Classify(c, codePage);
        if (IsBetween(c, 0x300, 0x36F)) {
            // A combining accent belongs on a letter, most often a vowel.
            ch.logLikelihood =
                previous.vowel ? -2.5
                : previous.script == Script::kLatin || previous.script == Script::kAsciiLetter
                    ? -7
                    : kRare;
            ch.script = previous.script;
            ch.vowel = previous.vowel;
        } else if (ch.script == Script::kThai) {
            if (IsThaiMark(c) && !(IsThaiConsonant(previousCode) || IsThaiMark(previousCode))) {
                ch.logLikelihood -= 8;
            }
            if (IsThaiLeadingVowel(previousCode) && !IsThaiConsonant(c)) ch.logLikelihood -= 6;
            // One tone mark to a syllable.
            if (IsThaiToneMark(c) && IsThaiToneMark(previousCode)) ch.logLikelihood -= 8;
        }
        // Vietnamese spelling: đ starts a syllable, ă closes one before a consonant.
        if ((c == U'đ' || c == U'Đ') && wordLetters > 0) ch.logLikelihood -= 5;
        if ((previousCode == U'ă' || previousCode == U'Ă') && ch.vowel &&
            !IsBetween(c, 0x300, 0x36F)) {
            ch.logLikelihood -= 5;
        }
        if (!IsCjk(ch.script) && LoneCjkInLatinWord(beforePrevious, previous.script, ch.script)) {
            score -= 4;
        }
        if (ch.script == Script::kAsciiLetter && row != nullptr && !row->asciiLetters.empty()) {
            ch.logLikelihood +=
                kAsciiLetterWeight * row->asciiLetters[std::size_t((c | 0x20) - 'a')];
        }
        if (ch.latinLower != 0 && !languages.empty()) {
            latinLetters = true;
            for (std::size_t i = 0; i < languages.size(); ++i) {
                languageScores[i] +=
                    LetterLikelihood(languages[i].letters, ch.latinLower) - (ch.upper ? 1.5 : 0);
            }
        }
        if (!IsNative(ch.script, codePage)) ch.logLikelihood -= 4;
        score += ch.logLikelihood;
        const bool letter = ch.script != Script::kNone;
        if (letter && signsAfterLetter > 0) score -= 5 * signsAfterLetter;
        // ¿ and ¡ open a sentence: never right after a letter.
        if ((c == U'¿' || c == U'¡') && previous.script != Script::kNone) score -= 5;
        if (letter) {
            signsAfterLetter = 0;
        } else if (c >= 0xA0 && !IsBetween(c, 0x300, 0x36F) && !MayStandInWord(c) &&
                   (previous.script != Script::kNone || signsAfterLetter > 0)) {
            ++signsAfterLetter;
        } else {
            signsAfterLetter = 0;
        }
        if (letter) {
            if (wordLetters > 0 && !MayJoin(wordScript, ch.script)) score -= 4;
            // A capital after a small letter inside a word: ÄãºÃ, ДгєГ.
            if (ch.upper && wordHasLower) score -= 4;
            // A word in capitals: only its first costs what a capital does.
            if (ch.upper && previousUpper && wordLetters > 0) score += 1.5;
            if (ch.script == Script::kHebrew && IsHebrewFinal(previousCode)) score -= 5;
            wordHasAccent = wordHasAccent || IsGreekAccented(c);
            if (wordScript == Script::kNone || wordScript == Script::kAsciiLetter) {
                wordScript = ch.script;
            }
            ++wordLetters;
            wordHasVowel = wordHasVowel || ch.vowel;
            wordHasLower = wordHasLower || !ch.upper;
        } else if (!IsBetween(c, 0x300, 0x36F)) {
            endWord();
        }
        previousUpper = letter && ch.upper;
        beforePrevious = previous.script;
        previous = ch;
        previousCode = c;
    }
    endWord();
    if (LoneCjkInLatinWord(beforePrevious, previous.script, Script::kNone)) score -= 4;
    if (latinLetters) {
        // ln of the mean of the languages' likelihoods, each language as likely as another.
        const double best = *std::max_element(languageScores.begin(), languageScores.end());
        double sum = 0;
        for (const double l : languageScores) sum += std::exp(l - best);
        score += best + std::log(sum / double(languageScores.size()));
    }
    return score;
}

}  // namespace kalvex::codepage::detail
