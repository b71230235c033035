// SPDX-License-Identifier: MIT
// The plaintext's bytes, kept up to date edit by edit, must always be exactly a whole conversion
// of the text: a wrong byte here would change every ciphertext after it, and a wrong lost
// character would mark the wrong place.
#include <QRandomGenerator>
#include <QTest>
#include <limits>
#include <string>
#include <vector>

#include "codepage/encoding.h"
#include "codepage/text_conversion.h"
#include "textbytes/plain_bytes.h"

using kalvex::codepage::Encoding;
using kalvex::textbytes::LostCharacter;
using kalvex::textbytes::PlainBytes;

Q_DECLARE_METATYPE(std::vector<LostCharacter>)

namespace {

Encoding Named(const char* name) { return *kalvex::codepage::FindEncoding(name); }

QByteArray Hex(std::string_view bytes) {
    return QByteArray(bytes.data(), qsizetype(bytes.size())).toHex(' ');
}

struct Whole {
    std::string bytes;
    std::vector<LostCharacter> lost;
};

// A whole conversion. UTF-8 is Qt's. A code page is what its own converter makes of the text
// with its line feeds written as CR LF, and with each surrogate alone (no character) written as
// text that is not well formed.
Whole WholeConversion(const QString& text, const Encoding& encoding) {
    if (encoding == kalvex::codepage::Utf8Encoding()) return {text.toStdString(), {}};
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
    std::string utf8;
    qsizetype run = 0;  // start of the units not yet converted
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (windows[i].isHighSurrogate() && i + 1 < windows.size() &&
            windows[i + 1].isLowSurrogate()) {
            ++i;
        } else if (windows[i].isSurrogate()) {
            utf8 += QStringView(windows).sliced(run, i - run).toUtf8().toStdString() + '\x80';
            run = i + 1;
        }
    }
    utf8 += QStringView(windows).sliced(run).toUtf8().toStdString();
    const auto lossy = kalvex::codepage::EncodeLossy(utf8, encoding);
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

// An edit at `at`, counted from the end when negative.
constexpr qsizetype kEnd = std::numeric_limits<qsizetype>::max();
struct Edit {
    qsizetype at;
    qsizetype removed;
    QString inserted;
};

// A text edited as a field edits it, each edit reported to the bytes.
struct EditedText {
    QString text;
    PlainBytes bytes;

    void Apply(const Edit& e) {
        const qsizetype at = e.at < 0 ? text.size() + e.at : std::min(e.at, text.size());
        const qsizetype removed = std::min(e.removed, text.size() - at);
        text.replace(at, removed, e.inserted);
        bytes.TextReplaced(at, removed, e.inserted.size(), text.size());
    }
};

}  // namespace

class PlainBytesTest : public QObject {
    Q_OBJECT

  private slots:
    // Every edit to a text long enough to be converted in parts gives the bytes and the lost
    // characters of a whole conversion, in every encoding.
    void everyEditGivesTheWholeConversion_data() {
        QTest::addColumn<QString>("encoding");
        for (const Encoding& e : kalvex::codepage::KnownEncodings())
            QTest::newRow(e.name.data()) << QString::fromLatin1(e.name.data());
    }
    void everyEditGivesTheWholeConversion() {
        QFETCH(QString, encoding);
        const Encoding e = Named(encoding.toLatin1().constData());
        // Plain filler apart from a sampler at each end and in the middle: conversions of
        // characters the code page lacks are slow, and the filler makes the text long.
        const QString filler = QStringLiteral("The quick fox é 中 ").repeated(2'000);
        const QString base = kSampler + filler + kSampler + filler + kSampler;
        const qsizetype mid = kSampler.size() + filler.size() + 20;
        const qsizetype emoji = kSampler.size() + filler.size() + kSampler.indexOf(u'\xD83D');
        const QString pair = QStringLiteral("\U0001F600");
        const QString high(QChar(0xD83D));
        const QString low(QChar(0xDE00));
        struct Step {
            const char* name;
            std::vector<Edit> edits;  // all made before the bytes are read again
        };
        // The second of two line feeds in the middle: a CR typed before it changes its bytes, and
        // the bytes of everything after it move.
        const qsizetype midLineFeed = base.indexOf(QStringLiteral("\n\n"), mid) + 1;
        std::vector<Step> steps = {
            {"type a CR before a line feed in the middle", {{midLineFeed, 0, "\r"}}},
            {"type at the end, past it", {{kEnd, 0, "a"}}},
            {"delete the CR", {{midLineFeed, 1, ""}}},
            // The text ends "CR\n\n\u2028": a CR typed between the two line feeds, and taken out.
            {"type a CR before a line feed", {{-2, 0, "\r"}}},
            {"delete it", {{-3, 1, ""}}},
            {"type at the end", {{kEnd, 0, "b"}}},
            {"type at the start", {{0, 0, "x"}}},
            {"type in the middle", {{mid, 0, QStringLiteral("中")}}},
            {"delete one character", {{mid, 1, ""}}},
            {"repeat the character before the edit", {{mid, 0, base.mid(mid - 1, 1)}}},
            // Another character outside the Basic Multilingual Plane, by one half at a time.
            {"change a pair's first half", {{emoji, 1, QString(QChar(0xD83C))}}},
            {"change a pair's second half", {{emoji + 1, 1, QString(QChar(0xDF01))}}},
            {"type a character the code page may lack", {{mid, 0, pair}}},
            {"type right after it", {{mid + 2, 0, QStringLiteral("中")}}},
            {"delete it", {{mid, 2, ""}}},
            {"a high surrogate alone", {{mid, 0, high}}},
            {"a low one after it makes a pair", {{mid + 1, 0, low}}},
            {"a character between the halves breaks it", {{mid + 1, 0, "z"}}},
            {"removing it makes the pair again", {{mid + 1, 1, ""}}},
            {"a low surrogate alone before the pair", {{mid, 0, low}}},
            {"type a CR at the end", {{kEnd, 0, "\r"}}},
            {"... and a line feed after it", {{kEnd, 0, "\n"}}},
            {"delete the CR before the line feed", {{-2, 1, ""}}},
            {"a line feed at the very start", {{0, 0, "\n"}}},
            {"edits far apart, read once", {{5, 0, "a"}, {mid, 3, "bc"}, {100'000, 0, "中"}}},
            {"an edit undone before the read", {{mid, 0, "q"}, {mid, 1, ""}}},
            {"replace a run across lost characters", {{emoji - 15, 30, QStringLiteral("Ж\n€")}}},
            {"no edit at all", {}},
            {"cut to a short text", {{100, base.size(), ""}}},
            {"grow back", {{100, 0, base}}},
        };
        // Then edits anywhere, of any size, each read at once: they land between and across the
        // places the bytes are counted from.
        QRandomGenerator random(22);
        const QString pieces = kSampler.repeated(60);
        for (int i = 0; i < 24; ++i) {
            const qsizetype at = random.bounded(int(base.size()));
            const qsizetype removed = random.bounded(i % 4 == 0 ? 5'000 : 4);
            const QString inserted = pieces.mid(random.bounded(int(kSampler.size())),
                                                random.bounded(i % 5 == 0 ? 5'000 : 3));
            steps.push_back({"a random edit", {{at, removed, inserted}}});
        }

        EditedText edited{base, {}};
        for (qsizetype step = -1; step < qsizetype(steps.size()); ++step) {
            const char* name = "whole text";
            if (step >= 0) {
                for (const Edit& edit : steps[step].edits) edited.Apply(edit);
                name = steps[step].name;
            }
            const std::string bytes(edited.bytes.Update(edited.text, e));
            const Whole whole = WholeConversion(edited.text, e);
            QVERIFY2(bytes == whole.bytes, name);
            QVERIFY2(edited.bytes.Lost() == whole.lost, name);
        }
    }

    // Edits the field never reported (the sizes do not add up): the whole text is read again.
    void unreportedEditsAreNotTrusted() {
        const Encoding gbk = Named("gbk");
        EditedText edited{kSampler.repeated(3'000), {}};
        edited.bytes.Update(edited.text, gbk);
        edited.text.insert(20, "x");  // not reported
        QCOMPARE(edited.bytes.Update(edited.text, gbk), WholeConversion(edited.text, gbk).bytes);
        edited.text.insert(20, "x");  // not reported, then one that is
        edited.Apply({30, 0, "y"});
        QCOMPARE(edited.bytes.Update(edited.text, gbk), WholeConversion(edited.text, gbk).bytes);
        // An edit of the same size, unreported, cannot be seen: the reports are trusted.
        edited.Apply({40, 0, "z"});
        QCOMPARE(edited.bytes.Update(edited.text, gbk), WholeConversion(edited.text, gbk).bytes);
    }

    void bytesInEachEncoding_data() {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::vector<LostCharacter>>("lost");
        using L = std::vector<LostCharacter>;
        // UTF-8 writes exactly what was typed, line feeds and all.
        QTest::newRow("UTF-8") << "utf-8" << QStringLiteral("你好\n\U0001F600\r\n")
                               << QByteArray("e4 bd a0 e5 a5 bd 0a f0 9f 98 80 0d 0a") << L{};
        QTest::newRow("GBK, line feed as CR LF")
            << "gbk" << QStringLiteral("你好\n€") << QByteArray("c4 e3 ba c3 0d 0a 80") << L{};
        QTest::newRow("GBK, CR LF and a lone CR stay")
            << "gbk" << QStringLiteral("a\r\nb\rc") << QByteArray("61 0d 0a 62 0d 63") << L{};
        QTest::newRow("GBK lacks an emoji")
            << "gbk" << QStringLiteral("\U0001F600x") << QByteArray("3f 78") << L{{0, 2}};
        QTest::newRow("a surrogate alone is lost")
            << "gbk" << QString(QChar(0xD800)) + "x" << QByteArray("3f 78") << L{{0, 1}};
        QTest::newRow("GB18030 has it")
            << "gb18030" << QStringLiteral("\U0001F600") << QByteArray("94 39 fc 36") << L{};
        QTest::newRow("Big5") << "big5" << QStringLiteral("中文") << QByteArray("a4 a4 a4 e5")
                              << L{};
        QTest::newRow("Shift_JIS: half-width katakana, backslash")
            << "shift_jis" << QStringLiteral("ｱ\\") << QByteArray("b1 5c") << L{};
        // Characters the code page would write but read back as others are lost like those it
        // lacks, and written as the code page writes them.
        QTest::newRow("Shift_JIS would give back ¥ as a backslash")
            << "shift_jis" << QStringLiteral("¥1") << QByteArray("5c 31") << L{{0, 1}};
        QTest::newRow("GBK would drop a tag character")
            << "gbk" << QStringLiteral("a\U000E0001b") << QByteArray("61 62") << L{{1, 2}};
        QTest::newRow("EUC-KR") << "euc-kr" << QStringLiteral("한국") << QByteArray("c7 d1 b1 b9")
                                << L{};
        QTest::newRow("Windows-1252 lacks Cyrillic")
            << "1252" << QStringLiteral("€ Ж") << QByteArray("80 20 3f") << L{{2, 1}};
        QTest::newRow("Windows-1258 writes a letter with its accent")
            << "1258" << QStringLiteral("ắ") << QByteArray("e3 ec") << L{};
    }
    void bytesInEachEncoding() {
        QFETCH(QString, encoding);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(std::vector<LostCharacter>, lost);
        const Encoding e = Named(encoding.toLatin1().constData());
        PlainBytes plain;
        // In another encoding first: the bytes follow the encoding, not what came before.
        plain.Update(text, Named(e == Named("gbk") ? "1252" : "gbk"));
        QCOMPARE(Hex(plain.Update(text, e)), bytes);
        QVERIFY(plain.Lost() == lost);
    }
};

QTEST_APPLESS_MAIN(PlainBytesTest)
#include "plain_bytes_test.moc"
