// SPDX-License-Identifier: MIT
// The plaintext's bytes, kept up to date edit by edit, must always be exactly Qt's conversion of
// the whole text: a wrong byte here would change every ciphertext after it.
#include <QTest>
#include <vector>

#include "app/text_change_log.h"
#include "app/utf8_mirror.h"

using kalvex::TextChangeLog;
using kalvex::Utf8Mirror;

namespace {

// Long enough that edits take the partial path.
QString LongText() {
    QString text;
    while (text.size() < 200'000) text += QStringLiteral("今天天气很好 The quick fox é ");
    return text;
}

struct Edit {
    qsizetype at;
    qsizetype removed;
    QString inserted;
};

// A text edited as the field edits it, reporting each edit to a log.
struct EditedText {
    QString text;
    TextChangeLog log;

    void Apply(const Edit& e) {
        const qsizetype at = std::min(e.at, text.size());
        const qsizetype removed = std::min(e.removed, text.size() - at);
        text.replace(at, removed, e.inserted);
        log.Record(at, removed, e.inserted.size(), text.size());
    }
};

QByteArray Bytes(std::string_view bytes) { return {bytes.data(), qsizetype(bytes.size())}; }

}  // namespace

class Utf8MirrorTest : public QObject {
    Q_OBJECT

  private slots:
    void everyEditGivesQtsBytes() {
        const QString base = LongText();
        const qsizetype mid = base.size() / 2;
        const QString pair = QString::fromUtf16(u"\U0001F600");
        const QChar high(0xD83D);
        const QChar low(0xDE00);
        struct Step {
            const char* name;
            std::vector<Edit> edits;  // all made before the mirror reads the text again
        };
        const std::vector<Step> steps = {
            {"type ASCII at the end", {{base.size(), 0, "a"}}},
            {"type Chinese in the middle", {{mid, 0, QStringLiteral("中")}}},
            {"type at the start", {{0, 0, "x"}}},
            {"delete one character", {{mid, 1, ""}}},
            {"replace a run with a longer one", {{10, 5, QStringLiteral("éééééééé")}}},
            {"repeat the character before the edit", {{mid, 0, base.mid(mid - 1, 1)}}},
            {"paste a surrogate pair", {{mid, 0, pair}}},
            {"type after the pair", {{mid + 2, 0, "b"}}},
            {"delete the pair", {{mid, 2, ""}}},
            {"lone high surrogate", {{mid, 0, QString(high)}}},
            {"a low one after it makes a pair", {{mid + 1, 0, QString(low)}}},
            {"a character between the halves breaks it", {{mid + 1, 0, "z"}}},
            {"removing it makes the pair again", {{mid + 1, 1, ""}}},
            {"a low surrogate before the pair", {{mid, 0, QString(low)}}},
            {"edits far apart, read once", {{5, 0, "a"}, {mid, 3, "bc"}, {100'000, 0, "中"}}},
            {"an edit undone before the read", {{mid, 0, "q"}, {mid, 1, ""}}},
            {"far from the last edit, near the end", {{base.size() - 7, 2, "éé"}}},
            {"no edit at all", {}},
            {"cut to a short text", {{100, base.size(), ""}}},
            {"grow back", {{100, 0, base}}},
        };
        Utf8Mirror mirror;
        EditedText edited{base, {}};
        QCOMPARE(Bytes(mirror.Update(edited.text, edited.log.Take(edited.text.size()))),
                 edited.text.toUtf8());
        for (const Step& step : steps) {
            for (const Edit& e : step.edits) edited.Apply(e);
            const QByteArray got =
                Bytes(mirror.Update(edited.text, edited.log.Take(edited.text.size())));
            QVERIFY2(got == edited.text.toUtf8(), step.name);
        }
    }

    // Edits the log never heard of (it sees them when the sizes do not add up): it cannot say what
    // changed, and the whole text is read again.
    void unreportedEditsAreNotTrusted() {
        EditedText edited{LongText(), {}};
        Utf8Mirror mirror;
        mirror.Update(edited.text, edited.log.Take(edited.text.size()));
        edited.text.insert(20, "x");  // not reported
        QVERIFY(!edited.log.Take(edited.text.size()).has_value());
        edited.text.insert(20, "x");  // not reported, then one that is
        edited.Apply({30, 0, "y"});
        QVERIFY(!edited.log.Take(edited.text.size()).has_value());
        edited.Apply({40, 0, "z"});
        const auto change = edited.log.Take(edited.text.size());
        QVERIFY(change.has_value());
        QCOMPARE(change->prefix, qsizetype(40));
        QCOMPARE(change->suffix, edited.text.size() - 41);
        QCOMPARE(Bytes(mirror.Update(edited.text, std::nullopt)), edited.text.toUtf8());
    }
};

QTEST_APPLESS_MAIN(Utf8MirrorTest)
#include "utf8_mirror_test.moc"
