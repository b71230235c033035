// SPDX-License-Identifier: MIT
// The detector on the cases that decide its design; its accuracy on a corpus is a benchmark.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "codepage/detect.h"
#include "codepage/encoding.h"
#include "codepage/text_conversion.h"

namespace kalvex::codepage {
namespace {

struct DetectCase {
    std::string what;
    std::string writtenIn;  // the text is written in it; empty: the bytes are given as they are
    std::string text;
    std::string locale;
    std::string expected;  // the encoding read in; empty: none reads the bytes
};

void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.what << " under " << c.locale; }

class Detect : public testing::TestWithParam<DetectCase> {};

TEST_P(Detect, ReadsTheBytesAsTheirWriterMeant) {
    const DetectCase& c = GetParam();
    const std::string bytes =
        c.writtenIn.empty() ? c.text : Encode(c.text, *FindEncoding(c.writtenIn)).bytes;
    const Encoding reader = EncodingForLocale(c.locale);
    const std::optional<DetectedText> read = ReadDetected(bytes, reader);
    if (c.expected.empty()) {
        EXPECT_FALSE(read.has_value());
        return;
    }
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->encoding.name, FindEncoding(c.expected)->name);
    if (!c.writtenIn.empty()) {
        EXPECT_EQ(read->text, c.text);
    }
    // Fed in pieces, with each multi-byte candidate reading them as they come: the same answer.
    EncodingDetector detector(reader);
    for (std::size_t at = 0; at < bytes.size(); at += 3) detector.Feed(bytes.substr(at, 3));
    EXPECT_EQ(detector.Finish(), read->encoding);
}

INSTANTIATE_TEST_SUITE_P(
    DecisiveCases, Detect,
    testing::Values(
        // D0 BB D0 BB: GBK 谢谢, and also valid UTF-8 "лл". Valid UTF-8 yields only to the
        // reader's own code page, when that reading is clearly the more plausible.
        DetectCase{"谢谢", "GBK", "谢谢", "zh_CN.UTF-8", "GBK"},
        DetectCase{"谢谢", "", "\xD0\xBB\xD0\xBB", "en_US.UTF-8", "UTF-8"},
        DetectCase{"UTF-8 Russian", "UTF-8", "да, конечно", "zh_CN.UTF-8", "UTF-8"},
        // Outside the sender's locale.
        DetectCase{"Big5", "Big5", "明天的會議改到下午三點，別忘了帶電腦。", "en_US.UTF-8", "Big5"},
        DetectCase{"Shift_JIS", "Shift_JIS", "もう会社に着いたよ。いつ来るの？", "zh_CN.UTF-8",
                   "Shift_JIS"},
        DetectCase{"EUC-KR", "EUC-KR", "어제 보낸 사진 봤어?", "zh_CN.UTF-8", "EUC-KR"},
        DetectCase{"Greek", "1253", "Είδες τις φωτογραφίες;", "zh_CN.UTF-8", "1253"},
        DetectCase{"Thai", "874", "ขอโทษนะ", "en_US.UTF-8", "874"},
        DetectCase{"Turkish", "1254", "Az önce seni kim aradı?", "en_US.UTF-8", "1254"},
        DetectCase{"Vietnamese", "1258", "Con bị sốt, hôm nay mình nghỉ ở nhà", "zh_CN.UTF-8",
                   "1258"},
        // A Western text misread in a double-byte code page would put one ideograph inside a
        // Latin word.
        DetectCase{"French", "1252", "Ca va très bien", "C", "1252"},
        // Even evidence: GBK, the likeliest sender's code page.
        DetectCase{"GBK, no locale", "GBK", "你好", "C", "GBK"},
        // ASCII reads the same everywhere.
        DetectCase{"ASCII", "", "hello", "ja_JP.UTF-8", "UTF-8"},
        // Every code page offered is read under any locale, the reader's only weighing in.
        DetectCase{"Polish", "1250", "Błąd wewnętrzny", "en_US.UTF-8", "1250"},
        DetectCase{"Lithuanian", "1257", "Gruzinų (Prancūzija)", "zh_CN.UTF-8", "1257"},
        DetectCase{"Arabic", "1256", "خيارات البحث", "en_US.UTF-8", "1256"},
        DetectCase{"Hebrew", "1255", "סוגריים מקוננים עמוק מדי", "zh_CN.UTF-8", "1255"},
        DetectCase{"Czech", "1250", "Heslo nesmí být znovu změněno", "zh_CN.UTF-8", "1250"},
        // « » alone are no Thai.
        DetectCase{"guillemets", "1252", "« Fichier »", "en_US.UTF-8", "1252"},
        // UTF-8 of three characters or more is UTF-8, whatever the reader's code page.
        DetectCase{"UTF-8 Icelandic", "UTF-8", "Suðurland", "zh_CN.UTF-8", "UTF-8"},
        DetectCase{"UTF-8 micro sign", "UTF-8", "< µs", "zh_CN.UTF-8", "UTF-8"},
        // GBK's 同 (CD AC) is also valid UTF-8, an accent on a space: no UTF-8 text.
        DetectCase{"GBK that is valid UTF-8", "GBK", "ls 同 -l", "en_US.UTF-8", "GBK"},
        // Where uchardet weighs in, too: it names any valid UTF-8 so.
        DetectCase{"long GBK that is valid UTF-8", "GBK",
                   "stty raw 同 -echo -icanon -isig -ixon -ixoff -opost min 1 time 0",
                   "zh_CN.UTF-8", "GBK"},
        // Shorter, its reading still weighs more than GBK's C农.
        DetectCase{"UTF-8 Vietnamese", "UTF-8", "Cũ", "zh_CN.UTF-8", "UTF-8"},
        // Every byte reads in Windows-1256, a candidate under every locale: bytes that nothing
        // else takes are Persian, not an error.
        DetectCase{"only Windows-1256 reads it", "", "\x81\x98\x81", "zh_CN.UTF-8", "1256"}));

// Every code page offered is read under any reader's locale: a sentence of its language, under
// readers whose own code page is another one. A code page added to the table needs its sentence
// here.
TEST(Detect, ReadsEveryOfferedCodePageUnderAnyLocale) {
    const std::map<std::string_view, std::string> sentences = {
        {"GBK", "明天下午三点开会，请准时参加。"},
        {"GB18030", "这个字𠮷不在GBK里。"},
        {"Big5", "明天的會議改到下午三點。"},
        {"Shift_JIS", "明日の会議は午後三時からです。"},
        {"EUC-KR", "내일 회의는 오후 세 시에 시작합니다."},
        {"Windows-874", "พรุ่งนี้มีประชุมตอนบ่ายสามโมง"},
        {"Windows-1250", "Spotkanie zostało przełożone na jutro."},
        {"Windows-1251", "Встреча перенесена на завтра."},
        {"Windows-1252", "La réunion est reportée à demain."},
        {"Windows-1253", "Η συνάντηση μεταφέρθηκε για αύριο."},
        {"Windows-1254", "Toplantı yarın öğleden sonraya ertelendi."},
        {"Windows-1255", "הפגישה נדחתה למחר אחר הצהריים."},
        {"Windows-1256", "تم تأجيل الاجتماع إلى الغد."},
        {"Windows-1257", "Susitikimas perkeltas į rytojaus popietę."},
        {"Windows-1258", "Cuộc họp được dời sang chiều mai."},
    };
    for (const Encoding& encoding : KnownEncodings()) {
        if (encoding == Utf8Encoding()) continue;
        const auto sentence = sentences.find(encoding.name);
        ASSERT_NE(sentence, sentences.end()) << encoding.name << " has no sentence here";
        const EncodeResult written = Encode(sentence->second, encoding);
        ASSERT_FALSE(written.error) << encoding.name;
        for (const char* locale : {"en_US.UTF-8", "zh_CN.UTF-8", "ja_JP.UTF-8", "ar_EG.UTF-8"}) {
            const std::optional<DetectedText> read =
                ReadDetected(written.bytes, EncodingForLocale(locale));
            ASSERT_TRUE(read.has_value()) << encoding.name << " under " << locale;
            EXPECT_EQ(read->text, sentence->second) << encoding.name << " under " << locale;
        }
    }
}

}  // namespace
}  // namespace kalvex::codepage
