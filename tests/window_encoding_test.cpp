// SPDX-License-Identifier: MIT
// The window's side of code pages, apart from the window: decoded bytes read in the likeliest
// encoding, and the words the window shows for it.
#include <QTest>
#include <optional>

#include "app/window_encoding.h"
#include "codepage/encoding.h"
#include "locale_variables.h"

using kalvex::EncodingChoice;
using kalvex::TextReading;
using kalvex::codepage::Encoding;

// Qt Test stores and fetches these column types through QMetaType. The declarations have to stand
// at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(EncodingChoice)
Q_DECLARE_METATYPE(std::optional<TextReading>)

namespace {

// The name must be one FindEncoding knows, because the result is dereferenced at once.
Encoding Named(const char* name) { return *kalvex::codepage::FindEncoding(name); }

}  // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row. The
// locale slot has no such partner and walks its own table.
class WindowEncodingTest : public QObject {
    Q_OBJECT

  private slots:
    // The code page the window favours under "自动" is the one kalvex-cli favours: from LC_ALL,
    // LC_CTYPE or LANG, whatever the language of messages.
    void readerCodePageFromTheLocaleVariables() {
        for (const LocaleVariables& row : LocaleVariableCases()) {
            // Declared inside the loop so that one row's scope ends before the next row's begins.
            // The lookup below has to run while it lives.
            const ScopedLocaleVariables scope(row);
            QVERIFY2(kalvex::SystemLocaleEncoding().codePage == row.codePage, row.name);
        }
    }

    // Values must be streamed in the order and with the types of the columns. A plain literal is
    // stored as a QString, so "zh_TW" fits as it is, while raw bytes need an explicit QByteArray.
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
        // A4 is a continuation byte and cannot start a UTF-8 character, so UTF-8 is ruled out.
        // Big5 pairs A4 A4 into 中 and A4 E5 into 文.
        QTest::newRow("then the language's code page")
            << QByteArray("\xa4\xa4\xa4\xe5") << automatic << "zh_TW" << QStringLiteral("中文")
            << "Big5" << false;
        // Kana read through GBK would be an odd text for a Chinese peer to send.
        QTest::newRow("the same bytes on a Chinese system")
            << QByteArray("\xa4\xa4\xa4\xe5") << automatic << "zh_CN" << QStringLiteral("中文")
            << "Big5" << false;
        // Windows-1252 would also take these four bytes, as "ÄãºÃ", so decoding without an error
        // is not enough to win. GBK gives two common characters.
        QTest::newRow("Chinese on a Western system")
            << QByteArray("\xc4\xe3\xba\xc3") << automatic << "en_US" << QStringLiteral("你好")
            << "GBK" << false;
        // E8 would open a three-byte UTF-8 sequence, but "s" follows. GBK could pair E8 with that
        // "s", so one accented letter is thin evidence and the locale decides.
        QTest::newRow("the language's code page when the evidence is close")
            << QByteArray("Ca va tr\xe8s bien") << automatic << "en_US"
            << QStringLiteral("Ca va très bien") << "Windows-1252" << false;
        // As Shift_JIS, C4 stands alone and E3 81 pair up, which leaves FE with no character to
        // begin. GBK pairs all four bytes.
        QTest::newRow("GBK when the language's code page fails")
            << QByteArray("\xc4\xe3\x81\xfe") << automatic << "ja_JP" << QStringLiteral("你侢")
            << "GBK" << false;
        QTest::newRow("a chosen code page first")
            << QByteArray("\xa4\xa4\xa4\xe5") << EncodingChoice(Named("big5")) << "zh_CN"
            << QStringLiteral("中文") << "Big5" << false;
        // C3 A9 is also valid UTF-8 for "é", so this row fails if UTF-8 is tried ahead of an
        // explicit choice.
        QTest::newRow("even before UTF-8") << QByteArray("\xc3\xa9") << EncodingChoice(Named("gbk"))
                                           << "zh_TW" << QStringLiteral("茅") << "GBK" << false;
        // In Big5, 82 cannot follow the lead byte E2, so the choice fails and the three bytes are
        // read as UTF-8.
        QTest::newRow("a chosen one that fails gives way")
            << QByteArray("\xe2\x82\xac") << EncodingChoice(Named("big5")) << "zh_CN"
            << QStringLiteral("€") << "UTF-8" << false;
        // Every other code page lacks one of these bytes, or sees a character cut off; Windows-1256
        // reads every byte, under any locale.
        QTest::newRow("only Windows-1256 takes them")
            << QByteArray("a\x81\x98\x81") << automatic << "zh_CN"
            << QStringLiteral("a\u067E\u06A9\u067E") << "Windows-1256" << false;
        // The explicit length 4 carries the zero and the FF into the array; without it the literal
        // would end after C4 E3. The FF must not count as damage.
        QTest::newRow("up to the first zero byte")
            << QByteArray("\xc4\xe3\0\xff", 4) << automatic << "zh_CN" << QStringLiteral("你")
            << "GBK" << false;
        // The literal is split because "a" is a hex digit and would otherwise be taken into the
        // \xbf escape.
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
        // The locale's encoding is passed in, so the result does not depend on the machine running
        // the test.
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
        // The reading is wrapped in std::optional because the streamed type must match the
        // column's exactly.
        QTest::newRow("自动 tells what it read")
            << automatic << automatic << std::optional(readGbk) << "自动（已按 GBK 读取）";
        QTest::newRow("an entry not in force")
            << gbk << automatic << std::optional(readGbk) << "GBK";
        QTest::newRow("a choice that read itself") << gbk << gbk << std::optional(readGbk) << "GBK";
        // The note appears only for the entry in force, and for a chosen code page only when the
        // reading differs: Big5 read as UTF-8 gets one, GBK read as GBK does not.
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

    void lostCharacterSaysWhatItBecomes_data() {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("lacked") << "gbk" << QStringLiteral("\U0001F600")
                                << QStringLiteral("\U0001F600 会变成 ?");
        QTest::newRow("look-alike")
            << "shift_jis" << QStringLiteral("¥") << QStringLiteral("¥ 会变成 \\");
        QTest::newRow("best fit") << "shift_jis" << QStringLiteral("〜")
                                  << QStringLiteral("〜 会变成 ～");
        QTest::newRow("dropped, shown by number")
            << "gbk" << QStringLiteral("\U000E0001") << QStringLiteral("U+E0001 会被丢掉");
        // Half a pair has no glyph to show, so it appears by number like the tag character above,
        // yet it is replaced by "?" and not dropped.
        QTest::newRow("a surrogate alone")
            << "gbk" << QString(QChar(0xD83D)) << QStringLiteral("U+D83D 会变成 ?");
    }
    void lostCharacterSaysWhatItBecomes() {
        QFETCH(QString, encoding);
        QFETCH(QString, character);
        QFETCH(QString, firstLine);
        const QString tip =
            kalvex::LostCharacterToolTip(character, Named(encoding.toLatin1().constData()));
        // Only the first line is compared exactly. No expected first line names the encoding, so
        // the check below can pass only through a later line; it ignores case because the rows use
        // lookup names such as "gbk".
        QCOMPARE(tip.section('\n', 0, 0), firstLine);
        QVERIFY(tip.contains(encoding, Qt::CaseInsensitive));
    }
};

QTEST_MAIN(WindowEncodingTest)
#include "window_encoding_test.moc"
