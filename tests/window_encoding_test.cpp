// SPDX-License-Identifier: MIT
// The window's side of code pages, apart from the window: the plaintext's bytes under each
// choice (kept up to date edit by edit, they must always equal a whole conversion), decoded bytes
// read in the first encoding that takes them, and the words the window shows for it.
#include <QTest>
#include <string>
#include <vector>

#include "app/code_page_mirror.h"
#include "app/plain_bytes.h"
#include "app/window_encoding.h"
#include "codepage/encoding.h"
#include "codepage/text_conversion.h"

using kalvex::EncodingChoice;
using kalvex::LostCharacter;
using kalvex::TextReading;
using kalvex::codepage::Encoding;

Q_DECLARE_METATYPE(std::vector<LostCharacter>)
Q_DECLARE_METATYPE(EncodingChoice)
Q_DECLARE_METATYPE(std::optional<TextReading>)

namespace {

Encoding Named(const char* name) { return *kalvex::codepage::FindEncoding(name); }

QByteArray Hex(std::string_view bytes) {
    return QByteArray(bytes.data(), qsizetype(bytes.size())).toHex(' ');
}

// A whole conversion, as the code page's own converter makes it, of the text with its line
// feeds written as CR LF: what the mirror must give after any edit.
struct Whole {
    std::string bytes;
    std::vector<LostCharacter> lost;
};
Whole WholeConversion(const QString& text, const Encoding& encoding) {
    QString windows;
    std::vector<qsizetype> original;  // position in `text` of each unit of `windows`
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) {
            windows += u'\r';
            original.push_back(i);
        }
        windows += text[i];
        original.push_back(i);
    }
    const auto lossy = kalvex::codepage::EncodeLossy(windows.toStdString(), encoding);
    Whole whole{lossy.bytes, {}};
    for (const auto& r : lossy.replaced) {
        whole.lost.push_back(
            {original[qsizetype(r.utf16Index)], r.what.character > 0xFFFF ? 2 : 1});
    }
    return whole;
}

// Characters that the code pages hold in different ways (or not at all), line breaks of every
// kind, and pairs of surrogates.
const QString kSampler = QStringLiteral(
    "Hi € é Ж ω ש ع ắ ไทย 中文 한국 ｱ\\ \U0001F600 \u00A0end\r\nCRLF\nLF\rCR\n\n\u2028");

}  // namespace

class WindowEncodingTest : public QObject {
    Q_OBJECT

  private slots:
    // Every edit to a text long enough to be converted in parts gives the bytes and the lost
    // characters of a whole conversion, in every code page.
    void everyEditGivesTheWholeConversion_data() {
        QTest::addColumn<QString>("encoding");
        for (const Encoding& e : kalvex::codepage::KnownEncodings()) {
            if (e != kalvex::codepage::Utf8Encoding())
                QTest::newRow(e.name.data()) << QString::fromLatin1(e.name.data());
        }
    }
    void everyEditGivesTheWholeConversion() {
        QFETCH(QString, encoding);
        const Encoding e = Named(encoding.toLatin1().constData());
        // Plain filler apart from a sampler at each end and in the middle: conversions of
        // characters the code page lacks are slow, and the filler makes the text long.
        const QString filler(40'000, u'x');
        const QString base = kSampler + filler + kSampler + filler + kSampler;
        const qsizetype mid = kSampler.size() + filler.size() + 20;
        const qsizetype emoji = kSampler.size() + filler.size() + kSampler.indexOf(u'\xD83D');
        struct Edit {
            const char* name;
            qsizetype at;
            qsizetype removed;
            QString inserted;
        };
        const Edit edits[] = {
            {"type at the end", base.size(), 0, "a"},
            // Another character outside the Basic Multilingual Plane, by one half at a time.
            {"change a pair's first half", emoji, 1, QString(QChar(0xD83C))},
            {"change a pair's second half", emoji + 1, 1, QString(QChar(0xDF01))},
            {"type a character the code page lacks", mid, 0, QStringLiteral("\U0001F600")},
            {"type right after it", mid + 2, 0, QStringLiteral("中")},
            {"delete it", mid, 2, ""},
            {"type a line feed after a CR", base.size(), 0, "\r"},
            {"... and the line feed", base.size() + 1, 0, "\n"},
            {"delete the CR before a line feed", base.size(), 1, ""},
            {"type a CR before a line feed", base.size(), 0, "\r"},
            {"line feed at the very start", 0, 0, "\n"},
            {"replace a run across lost characters", mid - 15, 30, QStringLiteral("Ж\n€")},
            {"cut to a short text", 100, base.size() - 100, ""},
        };
        kalvex::CodePageMirror mirror(e);
        QString text = base;
        for (qsizetype step = -1; step < qsizetype(std::size(edits)); ++step) {
            const char* name = "whole text";
            if (step >= 0) {
                const Edit& edit = edits[step];
                text.replace(std::min(edit.at, text.size()), edit.removed, edit.inserted);
                name = edit.name;
            }
            const std::string bytes(mirror.Update(text));
            const Whole whole = WholeConversion(text, e);
            QVERIFY2(bytes == whole.bytes, name);
            QVERIFY2(mirror.Lost() == whole.lost, name);
        }
    }

    void plainBytesUnderEachChoice_data() {
        QTest::addColumn<EncodingChoice>("choice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::vector<LostCharacter>>("lost");
        using L = std::vector<LostCharacter>;
        const EncodingChoice automatic;
        // 自动 and UTF-8 write exactly what was typed, line feeds and all.
        QTest::newRow("自动") << automatic << QStringLiteral("你好\n\U0001F600")
                              << QByteArray("e4 bd a0 e5 a5 bd 0a f0 9f 98 80") << L{};
        QTest::newRow("UTF-8") << EncodingChoice(Named("utf-8")) << QStringLiteral("€\r\n")
                               << QByteArray("e2 82 ac 0d 0a") << L{};
        QTest::newRow("GBK, line feed as CR LF")
            << EncodingChoice(Named("gbk")) << QStringLiteral("你好\n€")
            << QByteArray("c4 e3 ba c3 0d 0a 80") << L{};
        QTest::newRow("GBK, CR LF and a lone CR stay")
            << EncodingChoice(Named("gbk")) << QStringLiteral("a\r\nb\rc")
            << QByteArray("61 0d 0a 62 0d 63") << L{};
        QTest::newRow("GBK lacks an emoji")
            << EncodingChoice(Named("gbk")) << QStringLiteral("\U0001F600x") << QByteArray("3f 78")
            << L{{0, 2}};
        QTest::newRow("GB18030 has it")
            << EncodingChoice(Named("gb18030")) << QStringLiteral("\U0001F600")
            << QByteArray("94 39 fc 36") << L{};
        QTest::newRow("Big5") << EncodingChoice(Named("big5")) << QStringLiteral("中文")
                              << QByteArray("a4 a4 a4 e5") << L{};
        QTest::newRow("Shift_JIS: half-width katakana, backslash")
            << EncodingChoice(Named("shift_jis")) << QStringLiteral("ｱ\\") << QByteArray("b1 5c")
            << L{};
        // Characters the code page would write but read back as others are marked like those
        // it lacks.
        QTest::newRow("Shift_JIS would give back ¥ as a backslash")
            << EncodingChoice(Named("shift_jis")) << QStringLiteral("¥1") << QByteArray("3f 31")
            << L{{0, 1}};
        QTest::newRow("GBK would drop a tag character")
            << EncodingChoice(Named("gbk")) << QStringLiteral("a󠀁") << QByteArray("61 3f")
            << L{{1, 2}};
        QTest::newRow("EUC-KR") << EncodingChoice(Named("euc-kr")) << QStringLiteral("한국")
                                << QByteArray("c7 d1 b1 b9") << L{};
        QTest::newRow("Windows-1252 lacks Cyrillic")
            << EncodingChoice(Named("1252")) << QStringLiteral("€ Ж") << QByteArray("80 20 3f")
            << L{{2, 1}};
        QTest::newRow("Windows-1258 writes a letter with its accent")
            << EncodingChoice(Named("1258")) << QStringLiteral("ắ") << QByteArray("e3 ec") << L{};
    }
    void plainBytesUnderEachChoice() {
        QFETCH(EncodingChoice, choice);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(std::vector<LostCharacter>, lost);
        kalvex::PlainBytes plain;
        // Under another choice first: the bytes follow the choice, not what came before.
        plain.Update(text, choice ? EncodingChoice() : EncodingChoice(Named("gbk")));
        QCOMPARE(Hex(plain.Update(text, choice)), bytes);
        QVERIFY(plain.Lost() == lost);
    }

    void decodedBytesReadInTheLikeliestEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<EncodingChoice>("choice");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("readAs");
        QTest::addColumn<bool>("damaged");
        const EncodingChoice automatic;
        QTest::newRow("UTF-8 first") << QByteArray("\xe4\xbd\xa0\xe5\xa5\xbd") << automatic
                                     << "zh_TW" << QStringLiteral("你好") << "UTF-8" << false;
        QTest::newRow("then the language's code page")
            << QByteArray("\xa4\xa4\xa4\xe5") << automatic << "zh_TW" << QStringLiteral("中文")
            << "Big5" << false;
        // Kana read through GBK would be an odd text for a Chinese peer to send.
        QTest::newRow("the same bytes on a Chinese system")
            << QByteArray("\xa4\xa4\xa4\xe5") << automatic << "zh_CN" << QStringLiteral("中文")
            << "Big5" << false;
        QTest::newRow("Chinese on a Western system")
            << QByteArray("\xc4\xe3\xba\xc3") << automatic << "en_US" << QStringLiteral("你好")
            << "GBK" << false;
        QTest::newRow("the language's code page when the evidence is close")
            << QByteArray("Ca va tr\xe8s bien") << automatic << "en_US"
            << QStringLiteral("Ca va très bien") << "Windows-1252" << false;
        QTest::newRow("GBK when the language's code page fails")
            << QByteArray("\xc4\xe3\x81\xfe") << automatic << "ja_JP" << QStringLiteral("你侢")
            << "GBK" << false;
        QTest::newRow("a chosen code page first")
            << QByteArray("\xa4\xa4\xa4\xe5") << EncodingChoice(Named("big5")) << "zh_CN"
            << QStringLiteral("中文") << "Big5" << false;
        QTest::newRow("even before UTF-8") << QByteArray("\xc3\xa9") << EncodingChoice(Named("gbk"))
                                           << "zh_TW" << QStringLiteral("茅") << "GBK" << false;
        QTest::newRow("a chosen one that fails gives way")
            << QByteArray("\xe2\x82\xac") << EncodingChoice(Named("big5")) << "zh_CN"
            << QStringLiteral("€") << "UTF-8" << false;
        // Each code page lacks one of these bytes, or sees a character cut off.
        QTest::newRow("nothing takes them")
            << QByteArray("a\x81\x98\x81") << automatic << "zh_CN"
            << QStringLiteral("a\uFFFD\uFFFD\uFFFD") << "UTF-8" << true;
        QTest::newRow("up to the first zero byte")
            << QByteArray("\xc4\xe3\0\xff", 4) << automatic << "zh_CN" << QStringLiteral("你")
            << "GBK" << false;
        QTest::newRow("a byte order mark is kept")
            << QByteArray(
                   "\xef\xbb\xbf"
                   "a")
            << automatic << "zh_CN" << QStringLiteral("\uFEFFa") << "UTF-8" << false;
        QTest::newRow("CR LF is kept, shown as one break")
            << QByteArray("\xc4\xe3\r\n") << automatic << "zh_CN" << QStringLiteral("你\r\n")
            << "GBK" << false;
    }
    void decodedBytesReadInTheLikeliestEncoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(EncodingChoice, choice);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QString, readAs);
        QFETCH(bool, damaged);
        const kalvex::DecodedText decoded = kalvex::ReadDecodedText(
            bytes.toStdString(), choice, kalvex::codepage::EncodingForLocale(locale.toStdString()));
        QCOMPARE(decoded.text, text);
        QCOMPARE(QString::fromLatin1(decoded.reading.encoding.name.data()), readAs);
        QCOMPARE(decoded.reading.damaged, damaged);
    }

    void wordsForTheEncodingInForce_data() {
        QTest::addColumn<EncodingChoice>("entry");
        QTest::addColumn<EncodingChoice>("inForce");
        QTest::addColumn<std::optional<TextReading>>("reading");
        QTest::addColumn<QString>("label");
        const EncodingChoice automatic;
        const EncodingChoice gbk(Named("gbk"));
        const EncodingChoice big5(Named("big5"));
        const std::optional<TextReading> none;
        const TextReading readGbk{Named("gbk")};
        QTest::newRow("before any decode") << automatic << automatic << none << "自动";
        QTest::newRow("自动 tells what it read")
            << automatic << automatic << std::optional(readGbk) << "自动（已按 GBK 读取）";
        QTest::newRow("an entry not in force")
            << gbk << automatic << std::optional(readGbk) << "GBK";
        QTest::newRow("a choice that read itself") << gbk << gbk << std::optional(readGbk) << "GBK";
        QTest::newRow("a choice that gave way")
            << big5 << big5 << std::optional(TextReading{Named("utf-8")})
            << "Big5（已按 UTF-8 读取）";
        QTest::newRow("bytes nothing took")
            << automatic << automatic << std::optional(TextReading{Named("utf-8"), true})
            << "自动（已按 UTF-8 读取，无法识别的字节显示为 \uFFFD）";
    }
    void wordsForTheEncodingInForce() {
        QFETCH(EncodingChoice, entry);
        QFETCH(EncodingChoice, inForce);
        QFETCH(std::optional<TextReading>, reading);
        QFETCH(QString, label);
        QCOMPARE(kalvex::ChoiceLabel(entry, inForce, reading), label);
    }
};

QTEST_MAIN(WindowEncodingTest)
#include "window_encoding_test.moc"
