// SPDX-License-Identifier: MIT
// The plaintext's bytes, kept up to date edit by edit, must always be exactly Qt's conversion of
// the whole text: a wrong byte here would change every ciphertext after it.
#include <QTest>

#include "app/utf8_mirror.h"

using kalvex::Utf8Mirror;

namespace {

// Long enough that edits take the partial path.
QString LongText() {
    QString text;
    while (text.size() < 200'000) text += QStringLiteral("今天天气很好 The quick fox é ");
    return text;
}

}  // namespace

class Utf8MirrorTest : public QObject {
    Q_OBJECT

  private slots:
    void everyEditGivesQtsBytes() {
        const QString base = LongText();
        struct Edit {
            const char* name;
            qsizetype at;
            qsizetype removed;
            QString inserted;
        };
        const qsizetype mid = base.size() / 2;
        const Edit edits[] = {
            {"type ASCII at the end", base.size(), 0, "a"},
            {"type Chinese in the middle", mid, 0, QStringLiteral("中")},
            {"type at the start", 0, 0, "x"},
            {"delete one character", mid, 1, ""},
            {"replace a run with a longer one", 10, 5, QStringLiteral("éééééééé")},
            {"repeat the character before the edit", mid, 0, base.mid(mid - 1, 1)},
            {"paste a surrogate pair", mid, 0, QString::fromUtf16(u"\U0001F600")},
            {"type after the pair", mid + 2, 0, "b"},
            {"delete the pair", mid, 2, ""},
            {"lone high surrogate", mid, 0, QString(QChar(0xD83D))},
            {"lone surrogate removed", mid, 1, ""},
            {"cut to a short text", 100, base.size() - 100, ""},
        };
        Utf8Mirror mirror;
        QString text = base;
        QCOMPARE(QByteArray::fromStdString(std::string(mirror.Update(text))), text.toUtf8());
        for (const Edit& e : edits) {
            text.replace(std::min(e.at, text.size()), e.removed, e.inserted);
            QVERIFY2(QByteArray::fromStdString(std::string(mirror.Update(text))) == text.toUtf8(),
                     e.name);
        }
        // A text that grows back after being short, and an identical text.
        text = base + base;
        QCOMPARE(QByteArray::fromStdString(std::string(mirror.Update(text))), text.toUtf8());
        QCOMPARE(QByteArray::fromStdString(std::string(mirror.Update(text))), text.toUtf8());
    }
};

QTEST_APPLESS_MAIN(Utf8MirrorTest)
#include "utf8_mirror_test.moc"
