// SPDX-License-Identifier: MIT
// The main window under input a user should not be punished for: huge pastes, undecodable
// results, key fields that are not numbers, empty and blank fields, and a dismissed prompt.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QUtf8StringView>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/kalvex_dlg.h"
#include "cipher/cipher.h"
#include "cipher/key_stream.h"
#include "dlg/message_box.h"
#include "res/resource.h"
#include "textfield/text_field.h"
#include "window_fixture.h"

namespace {

// Feeds the main window bad or extreme input through its own fields and buttons, then reads the
// fields, the clipboard and the prompts to see what came of it. Each test runs between init(),
// which opens a window, and cleanup(), which closes it. Prompts are counted in m_messages rather
// than answered on screen, except in promptDismissed, which lets the real box open. Expected texts
// come either from literals or from calling the cipher functions directly, so the window is
// checked against the library beneath it.
const QString kSentinel = QStringLiteral("clipboard before");

QString Clipboard() { return QGuiApplication::clipboard()->text(); }

// UTF-8, so sizes taken from the result count bytes, not QString's UTF-16 units.
std::string Bytes(const QString& text) { return text.toStdString(); }

// A text of about `size` bytes in lines of mixed ASCII and Chinese, as a pasted document is.
QString LargeText(qsizetype size) {
    const QString line =
        QStringLiteral("第 %1 行: the quick brown fox 跳过 the lazy dog 0123456789\n");
    QString text;
    text.reserve(size);
    // QString counts UTF-16 units of two bytes each, so 10 << 20 ends the loop at the first whole
    // line that reaches 5,242,880 units.
    for (int i = 0; text.size() * 2 < size; ++i) text += line.arg(i);
    return text;
}

}  // namespace

// QObject has to stay the first base: moc requires it when a class has several.
class WindowBadInputTest : public QObject, protected WindowFixture {
    Q_OBJECT

  private:
    void Set(int id, const QString& text) { m_dlg->SetDlgItemText(id, text); }
    void Click(int id) { QTest::mouseClick(Item(id), Qt::LeftButton); }
    // Counts only the integer prompt; each comparison adds 0 or 1, so other messages do not
    // disturb the number.
    int PromptCount() const {
        int n = 0;
        for (const auto& m : m_messages) n += m.text == kalvex::dlg::kIntegerPrompt;
        return n;
    }

    // Decode one on a pair that reads "hello", so a key field falling back shows.
    void DecodeHello() {
        Set(IDC_DEC_KEY1, "1700000000");
        Set(IDC_DEC_KEY2, "12345");
        Set(IDC_DEC_CIPHER, "GQghAx4=");
        Click(IDC_DECODE_ONE);
        // A failed QCOMPARE returns from this helper only; the calling test still goes on.
        QCOMPARE(Text(IDC_DEC_PLAIN), "hello");
        // Callers count prompts from zero after this.
        m_messages.clear();
    }

  private slots:
    void initTestCase() { kalvex::BuildKeyAlphabet(); }

    void init() {
        // A known text on the clipboard shows whether a test's action replaced it, even with an
        // empty string.
        QGuiApplication::clipboard()->setText(kSentinel);
        QVERIFY(OpenWindow());
    }
    void cleanup() { CloseWindow(); }

    void tenMebibytePasteEncryptsAllOfIt() {
        const QString big = LargeText(10 << 20);
        QGuiApplication::clipboard()->setText(big);
        auto* plain = qobject_cast<kalvex::textfield::TextField*>(Item(IDC_ENC_PLAIN));
        plain->setFocus();
        // No button is clicked: the paste alone must set off the live encryption whose results are
        // read below.
        plain->paste();

        QCOMPARE(Text(IDC_ENC_PLAIN).size(), big.size());
        const std::string ciphertext = Bytes(Text(IDC_ENC_CIPHER));
        // Base64 writes four characters for each started group of three bytes. Five bytes give (5
        // + 2) / 3 * 4 = 8, the length of the "GQghAx4=" used above; the division must come before
        // the multiplication.
        QCOMPARE(ciphertext.size(), (Bytes(big).size() + 2) / 3 * 4);
        const kalvex::CombinedLine line = kalvex::ParseCombinedLine(Bytes(Text(IDC_ENC_COMBINED)));
        QCOMPARE(line.ciphertext, ciphertext);
        QVERIFY(kalvex::DecryptText(line.keyOne, line.keyTwo, ciphertext) == Bytes(big));
        QCOMPARE(Clipboard(), big);  // live encryption leaves the clipboard alone
        QCOMPARE(PromptCount(), 0);
    }

    void wrongKeysGiveUndecodableBytesShownUpToTheFirstZero() {
        const QString secret = QStringLiteral("密文里的中文，一个字一个字地变成乱码。");
        const kalvex::EncryptResult r = kalvex::EncryptTextWithKeys(Bytes(secret), 11, 22);
        const std::string garbled = kalvex::DecryptText(11, 23, r.ciphertext);
        const std::string shown(garbled.c_str());  // up to the first zero byte
        // Guards the sample itself: if these keys happened to yield valid UTF-8, the rest would
        // pass without testing undecodable bytes.
        QVERIFY(!QUtf8StringView(shown).isValidUtf8());

        Set(IDC_DEC_KEY1, "11");
        Set(IDC_DEC_KEY2, "23");
        Set(IDC_DEC_CIPHER, QString::fromStdString(r.ciphertext));
        Click(IDC_DECODE_ONE);
        // fromUtf8 puts replacement characters where bytes do not decode, and the window must show
        // and copy the same.
        const QString expected = QString::fromUtf8(shown.data(), qsizetype(shown.size()));
        QCOMPARE(Text(IDC_DEC_PLAIN), expected);
        QCOMPARE(Clipboard(), expected);

        // The window is none the worse: the right keys still decode.
        Set(IDC_DEC_KEY2, "22");
        // Key one and the ciphertext are still in their fields, so mending key two is enough.
        Click(IDC_DECODE_ONE);
        QCOMPARE(Text(IDC_DEC_PLAIN), secret);
    }

    // Rows that prompt expect key one to return to 1700000000, the value DecodeHello left as the
    // last good one. A number is read from the front after blanks: "42abc" gives 42, while "abc12"
    // has nothing to read.
    void decodeKeyField_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("prompts");
        QTest::addColumn<QString>("shownAfter");

        QTest::newRow("hundred digits") << QString(100, '7') << true << "1700000000";
        QTest::newRow("minus alone") << "-" << true << "1700000000";
        QTest::newRow("plus alone") << "+" << true << "1700000000";
        QTest::newRow("letters first") << "abc12" << true << "1700000000";
        QTest::newRow("empty") << "" << true << "1700000000";
        QTest::newRow("blanks only") << "   " << true << "1700000000";
        // One more than the largest signed 64-bit value; the "top" and "bottom" rows hold the
        // limits themselves, which must be accepted.
        QTest::newRow("past the top") << "9223372036854775808" << true << "1700000000";
        QTest::newRow("past the bottom") << "-9223372036854775809" << true << "1700000000";
        QTest::newRow("leading blanks") << "  \t42" << false << "42";
        QTest::newRow("plus and zeros") << "+00042" << false << "42";
        QTest::newRow("letters after") << "42abc" << false << "42";
        QTest::newRow("top") << "9223372036854775807" << false << "9223372036854775807";
        QTest::newRow("bottom") << "-9223372036854775808" << false << "-9223372036854775808";
    }
    void decodeKeyField() {
        QFETCH(QString, typed);
        QFETCH(bool, prompts);
        QFETCH(QString, shownAfter);
        DecodeHello();

        Set(IDC_DEC_KEY1, typed);
        Click(IDC_DECODE_ONE);
        QCOMPARE(PromptCount(), prompts ? 1 : 0);
        QCOMPARE(Text(IDC_DEC_KEY1), shownAfter);
        if (prompts) {
            // The focus goes to the field; the decode runs on under the last good key.
            QCOMPARE(QApplication::focusWidget(), Item(IDC_DEC_KEY1));
            QCOMPARE(Text(IDC_DEC_PLAIN), "hello");
        }
        QCOMPARE(Clipboard(), Text(IDC_DEC_PLAIN));
    }

    // Decoding the combined line still checks the key fields, and the check ends at the first bad
    // one: one prompt, with the focus on key one.
    void bothKeyFieldsBadPromptOnceAtTheFirst() {
        DecodeHello();
        Set(IDC_DEC_KEY1, "x");
        Set(IDC_DEC_KEY2, "y");
        Click(IDC_DECODE_TWO);
        QCOMPARE(PromptCount(), 1);
        QCOMPARE(QApplication::focusWidget(), Item(IDC_DEC_KEY1));
    }

    void emptyFieldsEverywhere() {
        for (const int id :
             {IDC_ENC_PLAIN, IDC_DEC_KEY1, IDC_DEC_KEY2, IDC_DEC_CIPHER, IDC_DEC_COMBINED}) {
            Set(id, QString());
        }
        // Drops whatever filling the fields raised, so the count below covers the clicks alone.
        m_messages.clear();
        for (const int button : {IDC_ENCRYPT, IDC_DECODE_ONE, IDC_DECODE_TWO}) {
            Click(button);
        }
        // Only the first action found the key fields empty; its write-back refilled them.
        QCOMPARE(PromptCount(), 1);
        QCOMPARE(Text(IDC_ENC_CIPHER), "");
        // The line is key one, key two and ciphertext joined by spaces, so an empty ciphertext
        // leaves the last space at the end.
        QVERIFY(Text(IDC_ENC_COMBINED).endsWith(' '));
        // Nothing was decoded in this window before, so the fallback is 0 and not a key from an
        // earlier decode.
        QCOMPARE(Text(IDC_DEC_KEY1), "0");
        QCOMPARE(Text(IDC_DEC_KEY2), "0");
        QCOMPARE(Text(IDC_DEC_PLAIN), "");
        QCOMPARE(Text(IDC_DEC_COMBINED), "0 0 ");
        // Empty rather than the sentinel: decoding to nothing still writes the clipboard.
        QCOMPARE(Clipboard(), "");
    }

    void blankCombinedLineDecodesToNothing() {
        // Fills the fields first, so the zeros and empty texts below can only come from the blank
        // line.
        DecodeHello();
        Set(IDC_DEC_COMBINED, " \t\r\n \n\v\f ");
        Click(IDC_DECODE_TWO);
        QCOMPARE(PromptCount(), 0);
        QCOMPARE(Text(IDC_DEC_KEY1), "0");
        QCOMPARE(Text(IDC_DEC_KEY2), "0");
        QCOMPARE(Text(IDC_DEC_CIPHER), "");
        QCOMPARE(Text(IDC_DEC_PLAIN), "");
        QCOMPARE(Text(IDC_DEC_COMBINED), "0 0 ");
        QCOMPARE(Clipboard(), "");
    }

    // The real prompt, dismissed with Escape or with its close box while the user is typing.
    void promptDismissed_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("escape") << true;
        QTest::newRow("close box") << false;
    }
    void promptDismissed() {
        QFETCH(bool, escape);
        // Without a responder the prompt is a real modal box.
        kalvex::dlg::SetMessageResponder(nullptr);
        Set(IDC_DEC_KEY1, "abc");

        int boxes = 0;
        QTimer timer;
        // The box runs its own event loop inside keyClicks, which cannot return until it closes.
        // The timer keeps firing in that loop and dismisses it; ticks that find no box do nothing.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            ++boxes;
            QCOMPARE(box->text(), QString::fromUtf8(kalvex::dlg::kIntegerPrompt));
            if (escape) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                box->close();
            }
        });
        timer.start(10);
        QTest::keyClicks(Item(IDC_ENC_PLAIN), "hi");
        timer.stop();

        QCOMPARE(boxes, 1);  // the first letter's write-back mended the field
        QVERIFY(m_dlg->isVisible());
        // Both letters arrive, though the box opened in the middle of the typing.
        QCOMPARE(Text(IDC_ENC_PLAIN), "hi");
        const kalvex::CombinedLine line = kalvex::ParseCombinedLine(Bytes(Text(IDC_ENC_COMBINED)));
        QCOMPARE(kalvex::DecryptText(line.keyOne, line.keyTwo, line.ciphertext), "hi");
        QCOMPARE(Text(IDC_DEC_KEY1), "0");
    }
};

// Creates the QApplication that widgets need, then runs the private slots.
QTEST_MAIN(WindowBadInputTest)
#include "window_bad_input_test.moc"
