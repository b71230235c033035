// SPDX-License-Identifier: MIT
// The main window driven as a user would: keys, clicks, the clipboard and message boxes.
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "app/kalvex_dlg.h"
#include "cipher/cipher.h"
#include "cipher/key_stream.h"
#include "dlg/message_box.h"
#include "fake_input_method.h"
#include "res/resource.h"
#include "textfield/testing/text_layout_engine_probe.h"
#include "textfield/text_field.h"
#include "window_fixture.h"

using kalvex::CKalvexDlg;
using kalvex::g_liveEncrypt;
using kalvex::textfield::TextLayoutEngineProbe;

namespace {

const QString kSentinel = QStringLiteral("clipboard before");

QString Clipboard() { return QGuiApplication::clipboard()->text(); }

// What ends a composition in the plaintext field.
enum CompositionEnd { kPressInField, kPressInOtherField, kTab, kButton, kOtherWindow };

// Types text as key presses; non-ASCII goes as one text event, which keyClicks cannot send.
void Type(QWidget* w, const QString& text) {
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text, Qt::NoModifier);
}

}  // namespace

class WindowTest : public QObject, protected WindowFixture {
    Q_OBJECT

  private:
    void Click(int id) { QTest::mouseClick(Item(id), Qt::LeftButton); }
    // What a paste into a field does: new text and a change notification.
    void Paste(int id, const QString& text) { m_dlg->SetDlgItemText(id, text); }
    int PromptCount() const {
        int n = 0;
        for (const auto& m : m_messages) n += m.text == kalvex::dlg::kIntegerPrompt;
        return n;
    }
    int AboutCount() const {
        int n = 0;
        for (const auto& m : m_messages) n += m.title == CKalvexDlg::AboutCaption();
        return n;
    }

  private slots:
    void init() {
        QGuiApplication::clipboard()->setText(kSentinel);
        QVERIFY(OpenWindow());
    }
    void cleanup() { CloseWindow(); }

    void opensWithTemplateControlsAndValues() {
        QCOMPARE(m_dlg->windowTitle(), "Zedra编码");
        QVERIFY(!m_dlg->windowIcon().pixmap(32).isNull());
        QCOMPARE(m_dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 26);
        QCOMPARE(QApplication::focusWidget(), Item(IDC_ENC_COMBINED));
        const auto flags = m_dlg->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

        struct Field {
            int id;
            const char* type;
            QString text;
            bool readOnly;
        };
        const Field fields[] = {
            {IDC_ENC_COMBINED, "kalvex::textfield::TextField", "", true},
            {IDC_ENCRYPT, "QPushButton", "加密＆复制到剪贴板", false},
            {IDC_ENC_KEY1, "QLineEdit", "0", true},
            {IDC_ENC_KEY2, "QLineEdit", "0", true},
            {IDC_ENC_PLAIN, "kalvex::textfield::TextField", "", false},
            {IDC_ENC_CIPHER, "kalvex::textfield::TextField", "", true},
            {IDC_CREDIT, "QLineEdit", CKalvexDlg::CreditText(), true},
            {IDC_DEC_COMBINED, "kalvex::textfield::TextField", "", false},
            {IDC_DEC_KEY1, "QLineEdit", "0", false},
            {IDC_DEC_KEY2, "QLineEdit", "0", false},
            {IDC_DEC_CIPHER, "kalvex::textfield::TextField", "", false},
            {IDC_DECODE_ONE, "QPushButton", "解码【一】＆复制到剪贴板", false},
            {IDC_DECODE_TWO, "QPushButton", "解码【二】＆复制到剪贴板", false},
            {IDC_DEC_PLAIN, "kalvex::textfield::TextField", "", true},
        };
        for (const Field& f : fields) {
            QWidget* w = Item(f.id);
            QVERIFY2(w, qPrintable(QString::number(f.id)));
            QCOMPARE(w->metaObject()->className(), f.type);
            QCOMPARE(Text(f.id), f.text);
            if (auto* line = qobject_cast<QLineEdit*>(w)) QCOMPARE(line->isReadOnly(), f.readOnly);
            if (auto* field = qobject_cast<kalvex::textfield::TextField*>(w)) {
                QCOMPARE(field->isReadOnly(), f.readOnly);
                QCOMPARE(field->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
                QCOMPARE(field->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            }
        }
        QCOMPARE(qobject_cast<QLineEdit*>(Item(IDC_CREDIT))->alignment(), Qt::AlignCenter);

        QStringList labels;
        for (auto* l : m_dlg->findChildren<QLabel*>()) labels << l->text();
        labels.sort();
        QCOMPARE(labels, QStringList({"密文：", "密文：", "密钥一：", "密钥一：", "密钥二：",
                                      "密钥二：", "整合：", "整合：", "明文：", "明文："}));
        QStringList groups;
        QRect panel;
        for (auto* g : m_dlg->findChildren<QGroupBox*>()) {
            groups << g->title();
            QCOMPARE(g->focusPolicy(), Qt::NoFocus);
            if (g->title() == "编码") panel = g->geometry();
        }
        groups.sort();
        QCOMPARE(groups, QStringList({"编码", "解码"}));

        // Edges that meet in dialog units meet in pixels: the credit line closes the panel.
        QCOMPARE(Item(IDC_CREDIT)->geometry().bottom(), panel.bottom());
        QCOMPARE(Item(IDC_CREDIT)->geometry().left(), panel.left());
        QVERIFY(m_dlg->rect().contains(Item(IDC_DEC_PLAIN)->geometry()));

        // The offscreen screen is 800 x 800: the window fits in height and is centred that way;
        // it is too wide, so its left edge stays on the screen. (A Wayland compositor places
        // windows itself and tells no program where.)
        if (QGuiApplication::platformName() != u"wayland") {
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            const QRect frame = m_dlg->frameGeometry();
            QVERIFY(frame.width() > area.width() && frame.height() < area.height());
            QCOMPARE(frame.left(), area.left());
            QVERIFY(qAbs(frame.center().y() - area.center().y()) <= 2);
        }

        // Resizing moves nothing.
        const QRect before = Item(IDC_DEC_PLAIN)->geometry();
        m_dlg->resize(m_dlg->size() + QSize(120, 80));
        QCoreApplication::processEvents();
        QCOMPARE(Item(IDC_DEC_PLAIN)->geometry(), before);
    }

    void tabVisitsControlsInTemplateOrder() {
        const QList<int> order = {IDC_ENCRYPT,    IDC_ENC_KEY1,     IDC_ENC_KEY2,   IDC_ENC_PLAIN,
                                  IDC_ENC_CIPHER, IDC_DEC_COMBINED, IDC_DEC_KEY1,   IDC_DEC_KEY2,
                                  IDC_DEC_CIPHER, IDC_DECODE_ONE,   IDC_DECODE_TWO, IDC_DEC_PLAIN,
                                  IDC_CREDIT,     IDC_ENC_COMBINED};
        for (auto* button : m_dlg->findChildren<QPushButton*>()) QVERIFY(!button->isDefault());
        for (int id : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), Item(id));
            // A button is the default only while it has the focus: Enter elsewhere means OK.
            for (auto* button : m_dlg->findChildren<QPushButton*>()) {
                QCOMPARE(button->isDefault(), button == Item(id));
            }
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), Item(IDC_CREDIT));
        QCOMPARE(AboutCount(), 2);  // once per arrival on the credit line
    }

    void typingEncryptsLiveAndButtonCopies() {
        kalvex::SeedKeyTwoGenerator(7);
        // The same clock as the cipher: time() may run a tick behind QDateTime's.
        const qint64 before = std::time(nullptr);
        QTest::keyClick(Item(IDC_ENC_PLAIN), Qt::Key_A);
        const qint64 key1 = Text(IDC_ENC_KEY1).toLongLong();
        QVERIFY2(key1 >= before && key1 <= std::time(nullptr), qPrintable(Text(IDC_ENC_KEY1)));
        const QString line = Text(IDC_ENC_COMBINED);
        QCOMPARE(line, Text(IDC_ENC_KEY1) + ' ' + Text(IDC_ENC_KEY2) + ' ' + Text(IDC_ENC_CIPHER));
        QCOMPARE(kalvex::DecryptText(key1, Text(IDC_ENC_KEY2).toLongLong(),
                                     Text(IDC_ENC_CIPHER).toStdString()),
                 "a");
        QCOMPARE(Clipboard(), kSentinel);  // live encryption leaves the clipboard alone
        QCOMPARE(m_dlg->m_encCombined, line);

        Click(IDC_ENCRYPT);
        QCOMPARE(Clipboard(), Text(IDC_ENC_COMBINED));
        QVERIFY(Text(IDC_ENC_KEY2) != QString());
        QVERIFY(!g_liveEncrypt);

        // Deleting everything leaves an empty ciphertext and a line ending after key two.
        QTest::keyClick(Item(IDC_ENC_PLAIN), Qt::Key_Backspace);
        QCOMPARE(Text(IDC_ENC_CIPHER), "");
        QCOMPARE(Text(IDC_ENC_COMBINED), Text(IDC_ENC_KEY1) + ' ' + Text(IDC_ENC_KEY2) + ' ');
    }

    void encryptThenDecodeTwoRoundTrips() {
        const QString plain = QStringLiteral("你好, Kalvex\n第二行");
        Type(Item(IDC_ENC_PLAIN), plain);
        Click(IDC_ENCRYPT);
        const QString line = Clipboard();
        QCOMPARE(line, Text(IDC_ENC_COMBINED));

        Paste(IDC_DEC_COMBINED, line);
        Click(IDC_DECODE_TWO);
        QCOMPARE(Text(IDC_DEC_PLAIN), plain);
        QCOMPARE(Clipboard(), plain);
        QCOMPARE(Text(IDC_DEC_KEY1), Text(IDC_ENC_KEY1));
        QCOMPARE(Text(IDC_DEC_KEY2), Text(IDC_ENC_KEY2));
        QCOMPARE(Text(IDC_DEC_CIPHER), Text(IDC_ENC_CIPHER));
        QCOMPARE(Text(IDC_DEC_COMBINED), line);
        QCOMPARE(PromptCount(), 0);
    }

    void decodeTwoNormalisesTheLine_data() {
        QTest::addColumn<QString>("layout");
        QTest::newRow("extra blanks") << "  %1   %2  %3  ";
        QTest::newRow("line breaks") << "%1\n\n%2\r\n\t%3\n";
        QTest::newRow("text after the ciphertext") << "%1 %2 %3 trailing words";
    }
    void decodeTwoNormalisesTheLine() {
        QFETCH(QString, layout);
        const auto r = kalvex::EncryptTextWithKeys("secret", 1700000000, 4242);
        const QString cipher = QString::fromStdString(r.ciphertext);
        Paste(IDC_DEC_COMBINED, layout.arg("1700000000", "4242", cipher));
        Click(IDC_DECODE_TWO);
        QCOMPARE(Text(IDC_DEC_COMBINED), "1700000000 4242 " + cipher);
        QCOMPARE(Text(IDC_DEC_PLAIN), "secret");
        QCOMPARE(Clipboard(), "secret");
    }

    void decodeOneShowsAndCopiesWhatComesOut_data() {
        QTest::addColumn<QString>("key1");
        QTest::addColumn<QString>("key2");
        QTest::addColumn<QString>("cipher");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("combined");
        QTest::addColumn<QString>("keysShown");
        // Zero keys make an empty key stream: plain Base64, cut at the first zero byte.
        QTest::newRow("cut at zero byte") << "0"
                                          << "0"
                                          << "YWIAY2Q="
                                          << "ab"
                                          << "0 0 YWIAY2Q="
                                          << "0 0";
        // Bytes that only Windows-1256 reads, which reads every byte: three Persian letters.
        QTest::newRow("read by the one code page that takes them")
            << "0"
            << "0"
            << "gZiB" << QStringLiteral("\u067E\u06A9\u067E") << "0 0 gZiB"
            << "0 0";
        QTest::newRow("line breaks kept in the line") << "0"
                                                      << "0"
                                                      << "YWJj\nZGVm"
                                                      << "abcdef"
                                                      << "0 0 YWJj\nZGVm"
                                                      << "0 0";
        QTest::newRow("empty result replaces the clipboard") << "0"
                                                             << "0"
                                                             << ""
                                                             << ""
                                                             << "0 0 "
                                                             << "0 0";
        QTest::newRow("keys in loose form") << "  +0012abc"
                                            << "-007"
                                            << ""
                                            << ""
                                            << "12 -7 "
                                            << "12 -7";
    }
    void decodeOneShowsAndCopiesWhatComesOut() {
        QFETCH(QString, key1);
        QFETCH(QString, key2);
        QFETCH(QString, cipher);
        QFETCH(QString, plain);
        QFETCH(QString, combined);
        QFETCH(QString, keysShown);
        Paste(IDC_DEC_KEY1, key1);
        Paste(IDC_DEC_KEY2, key2);
        Paste(IDC_DEC_CIPHER, cipher);
        Click(IDC_DECODE_ONE);
        QCOMPARE(Text(IDC_DEC_PLAIN), plain);
        QCOMPARE(Clipboard(), plain);
        QCOMPARE(Text(IDC_DEC_COMBINED), combined);
        QCOMPARE(Text(IDC_DEC_KEY1) + ' ' + Text(IDC_DEC_KEY2), keysShown);
        QCOMPARE(PromptCount(), 0);
    }

    void decodeOneWithWrongKeysStillCopies() {
        const auto r = kalvex::EncryptTextWithKeys("hello world", 1700000000, 1234);
        Paste(IDC_DEC_KEY1, "1700000001");
        Paste(IDC_DEC_KEY2, "1234");
        Paste(IDC_DEC_CIPHER, QString::fromStdString(r.ciphertext));
        Click(IDC_DECODE_ONE);
        QVERIFY(Text(IDC_DEC_PLAIN) != "hello world");
        QCOMPARE(Clipboard(), Text(IDC_DEC_PLAIN));
    }

    void badKeyDuringLiveEncryptionPromptsOnceAndKeepsLaterFields() {
        Paste(IDC_DEC_KEY1, "12");
        Click(IDC_DECODE_ONE);  // 12 is now the last valid value
        Paste(IDC_DEC_KEY1, "abc");
        Paste(IDC_DEC_COMBINED, "typed since");
        QTest::keyClick(Item(IDC_ENC_PLAIN), Qt::Key_X);

        QCOMPARE(PromptCount(), 1);
        QCOMPARE(m_messages.back().owner, m_dlg.get());
        QCOMPARE(QApplication::focusWidget(), Item(IDC_DEC_KEY1));
        QVERIFY(Text(IDC_ENC_CIPHER) != "");  // encryption ran all the same
        QCOMPARE(Text(IDC_DEC_KEY1), "12");   // failed field back to its last number
        QCOMPARE(m_dlg->m_decKey1, 12);
        QCOMPARE(Text(IDC_DEC_COMBINED), "typed since");  // later field not overwritten
        QCOMPARE(m_dlg->m_decCombined, "typed since");

        QTest::keyClick(Item(IDC_ENC_PLAIN), Qt::Key_Y);
        QCOMPARE(PromptCount(), 1);
    }

    void badKeyDuringDecodeTwoParsesTheLineInTheField() {
        const auto r = kalvex::EncryptTextWithKeys("fresh", 1700000000, 99);
        Paste(IDC_DEC_KEY2, " ");
        Paste(IDC_DEC_COMBINED, "1700000000 99 " + QString::fromStdString(r.ciphertext));
        Click(IDC_DECODE_TWO);
        QCOMPARE(PromptCount(), 1);
        QCOMPARE(Text(IDC_DEC_PLAIN), "fresh");
        QCOMPARE(Text(IDC_DEC_KEY2), "99");
        QCOMPARE(Clipboard(), "fresh");
    }

    // The output fields show a long line wrapped over many rows; copying from them still gives
    // the line itself, and decode two takes a long line back through the editable fields.
    void longLinesCopyUnbrokenAndDecodeBack() {
        const QString plaintext = QString(3000, u'x') + QStringLiteral("中文\nend");
        Item(IDC_ENC_PLAIN)->setFocus();
        Type(Item(IDC_ENC_PLAIN), plaintext);
        for (int id : {IDC_ENC_CIPHER, IDC_ENC_COMBINED}) {
            QWidget* field = Item(id);
            QVERIFY(TextLayoutEngineProbe::AllRowStarts(
                        qobject_cast<kalvex::textfield::TextField*>(field)->layoutEngine())
                        .size() > 50);
            field->setFocus(Qt::TabFocusReason);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(Clipboard(), Text(id));
            QVERIFY(!Clipboard().contains(u'\n'));
        }
        Click(IDC_ENCRYPT);
        QCOMPARE(Clipboard(), Text(IDC_ENC_COMBINED));

        Paste(IDC_DEC_COMBINED, Text(IDC_ENC_COMBINED));
        Click(IDC_DECODE_TWO);
        QCOMPARE(Text(IDC_DEC_CIPHER), Text(IDC_ENC_CIPHER));
        QCOMPARE(Text(IDC_DEC_PLAIN), plaintext);
        QCOMPARE(Clipboard(), plaintext);
    }

    void longPlaintextKeepsCaretAndUndo() {
        auto* plain = qobject_cast<kalvex::textfield::TextField*>(Item(IDC_ENC_PLAIN));
        plain->setFocus();
        Type(plain, QString(300, u'a'));
        plain->setCursorPosition(10);
        QTest::keyClick(plain, Qt::Key_B);
        QTest::keyClick(plain, Qt::Key_C);
        QCOMPARE(plain->cursorPosition(), 12);
        QCOMPARE(plain->text().mid(9, 4), "abca");
        QVERIFY(plain->isUndoAvailable());
        QCOMPARE(plain->text(), m_dlg->m_encPlain);
    }

    // A long plaintext pasted and then typed into: the field changes it in place (the dialog lets
    // go of its copy for each edit and takes the new text after), the dialog's copy still equals
    // the field's text, and the line decrypts to it, surrogate pairs made and broken included.
    void longPlaintextIsEditedInPlace() {
        auto* plain = qobject_cast<kalvex::textfield::TextField*>(Item(IDC_ENC_PLAIN));
        QString text;
        while (text.size() < (qsizetype(1) << 20))
            text += QStringLiteral("今天 fine é \U0001F600 ");
        QGuiApplication::clipboard()->setText(text);
        plain->setFocus();
        QTest::keyClick(plain, Qt::Key_V, Qt::ControlModifier);
        QGuiApplication::clipboard()->clear();
        QVERIFY(QTest::qWaitFor([&] { return plain->text().capacity() > plain->text().size(); }));
        const QChar* characters = plain->text().constData();
        plain->setCursorPosition(text.size() / 2);
        QTest::keyClicks(plain, "ab");
        QTest::keyClick(plain, Qt::Key_Backspace);
        plain->insertText(QString(QChar(0xD83D)));  // a lone half, then its other half
        plain->insertText(QString(QChar(0xDE00)));
        QCOMPARE(plain->text().constData(), characters);
        QCOMPARE(m_dlg->m_encPlain, plain->text());
        const kalvex::CombinedLine line =
            kalvex::ParseCombinedLine(Text(IDC_ENC_COMBINED).toStdString());
        QCOMPARE(kalvex::DecryptText(line.keyOne, line.keyTwo, line.ciphertext),
                 plain->text().toStdString());
    }

    // A double click in a field that holds Base64 selects the whole run; in a plaintext field,
    // the word as in plain text.
    void doubleClickSelectsBase64RunsWhereFieldsHoldBase64() {
        const int ids[] = {IDC_ENC_COMBINED, IDC_ENC_CIPHER, IDC_DEC_COMBINED,
                           IDC_DEC_CIPHER,   IDC_ENC_PLAIN,  IDC_DEC_PLAIN};
        for (const int id : ids) {
            auto* field = qobject_cast<kalvex::textfield::TextField*>(Item(id));
            field->setText(QStringLiteral("QUJD+/ef== x"));
            QTest::mouseDClick(field->viewport(), Qt::LeftButton, {}, QPoint(12, 10));
            const bool base64 = id != IDC_ENC_PLAIN && id != IDC_DEC_PLAIN;
            QVERIFY2(field->selectedText() == (base64 ? "QUJD+/ef==" : "QUJD"),
                     qPrintable(QString::number(id)));
        }
    }

    // Characters that other text widgets fold or replace come back byte for byte: typed into
    // the plaintext they survive encrypt and decode two; pasted into the decoding panel's
    // editable fields they are exactly what the exchange reads.
    void oddCharactersComeBackExactly() {
        const QString odd[] = {
            QStringLiteral("no\u00a0break"),
            QStringLiteral("line\u2028sep"),
            QStringLiteral("para\u2029sep"),
            QStringLiteral("cr\ronly"),
            QStringLiteral("cr\r\nlf"),
            QStringLiteral("zw\u200djoin"),
            QStringLiteral("\ufeffbom"),
            QStringLiteral("tab\there"),
            QStringLiteral("e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467"),
        };
        auto paste = [this](int id, const QString& text) {
            QGuiApplication::clipboard()->setText(text);
            Item(id)->setFocus();
            QTest::keyClick(Item(id), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(Item(id), Qt::Key_V, Qt::ControlModifier);
        };
        for (const QString& text : odd) {
            paste(IDC_ENC_PLAIN, text);
            QCOMPARE(Text(IDC_ENC_PLAIN), text);
            const kalvex::CombinedLine line =
                kalvex::ParseCombinedLine(Text(IDC_ENC_COMBINED).toStdString());
            QCOMPARE(kalvex::DecryptText(line.keyOne, line.keyTwo, line.ciphertext),
                     text.toStdString());
            paste(IDC_DEC_COMBINED, Text(IDC_ENC_COMBINED));
            Click(IDC_DECODE_TWO);
            QCOMPARE(Text(IDC_DEC_PLAIN), text);

            for (int id : {IDC_DEC_CIPHER, IDC_DEC_COMBINED}) {
                paste(id, text);
                m_dlg->UpdateData(true);
                QCOMPARE(id == IDC_DEC_CIPHER ? m_dlg->m_decCipher : m_dlg->m_decCombined, text);
            }
        }
    }

    void endingACompositionCommitsItOnce_data() {
        QTest::addColumn<int>("end");
        QTest::newRow("press in the field") << int(kPressInField);
        QTest::newRow("press in another field") << int(kPressInOtherField);
        QTest::newRow("Tab") << int(kTab);
        QTest::newRow("button") << int(kButton);
        QTest::newRow("another window") << int(kOtherWindow);
    }
    // Whatever ends it, a composition in the plaintext is committed where it stands, once, and
    // the live encryption runs once for the commit: the key-two generator moved on one draw.
    void endingACompositionCommitsItOnce() {
        QFETCH(int, end);
        auto* plain = static_cast<kalvex::textfield::TextField*>(Item(IDC_ENC_PLAIN));
        plain->setFocus();
        Type(plain, QStringLiteral("中文你好"));
        kalvex::SeedKeyTwoGenerator(7);
        const std::int64_t firstDraw = kalvex::NextKeyTwo();
        const std::int64_t secondDraw = kalvex::NextKeyTwo();
        QVERIFY(firstDraw != secondDraw);
        kalvex::SeedKeyTwoGenerator(7);
        kalvex::test::FakeInputMethod::Instance()->Compose(QStringLiteral("测试"));
        QCOMPARE(plain->preeditText(), "测试");

        QWidget other;
        switch (end) {
            case kPressInField: {
                const QRect first = plain->characterRect(0);
                QTest::mouseClick(plain->viewport(), Qt::LeftButton, {},
                                  QPoint(first.left() + 1, first.center().y()));
                QCOMPARE(plain->cursorPosition(), 0);
                break;
            }
            case kPressInOtherField:
                QTest::mouseClick(Item(IDC_DEC_CIPHER), Qt::LeftButton);
                break;
            case kTab:
                QTest::keyClick(plain, Qt::Key_Tab);
                break;
            case kButton:
                Click(IDC_ENCRYPT);
                break;
            case kOtherWindow:
                other.show();
                other.activateWindow();  // (a Wayland compositor focuses it as it maps)
                QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }));
                break;
        }
        QCOMPARE(QApplication::focusWidget() == plain, end == kPressInField);
        QCOMPARE(Text(IDC_ENC_PLAIN), "中文你好测试");
        QCOMPARE(plain->preeditText(), "");
        QCOMPARE(m_dlg->m_encPlain, "中文你好测试");
        // The button encrypts once more, after the live encryption, and copies that line.
        QCOMPARE(Text(IDC_ENC_KEY2).toLongLong(), end == kButton ? secondDraw : firstDraw);
        QCOMPARE(Clipboard(), end == kButton ? Text(IDC_ENC_COMBINED) : kSentinel);
        QGuiApplication::inputMethod()->commit();  // nothing is left to commit twice
        QCOMPARE(Text(IDC_ENC_PLAIN), "中文你好测试");
    }

    // A composition that a click elsewhere or Tab commits, whose encryption meets a bad key
    // field: the prompt leaves the focus on that field once the focus move is done, and the
    // field the move passed through is not told (the credit line shows no About box).
    void aPromptFromACommitKeepsTheFocusOnTheBadField_data() {
        QTest::addColumn<int>("through");
        QTest::newRow("click in another field") << int(IDC_DEC_CIPHER);
        QTest::newRow("click on the credit line") << int(IDC_CREDIT);
        QTest::newRow("click on the bad field") << int(IDC_DEC_KEY2);
        QTest::newRow("Tab") << 0;
    }
    void aPromptFromACommitKeepsTheFocusOnTheBadField() {
        QFETCH(int, through);
        m_dlg->SetDlgItemText(IDC_DEC_KEY2, QStringLiteral("abc"));
        auto* plain = static_cast<kalvex::textfield::TextField*>(Item(IDC_ENC_PLAIN));
        plain->setFocus();
        kalvex::test::FakeInputMethod::Instance()->Compose(QStringLiteral("测试"));
        if (through) {
            Click(through);
        } else {
            QTest::keyClick(plain, Qt::Key_Tab);
        }
        QCOMPARE(Text(IDC_ENC_PLAIN), "测试");
        QCOMPARE(PromptCount(), 1);
        QCOMPARE(AboutCount(), 0);
        QCOMPARE(QApplication::focusWidget(), Item(IDC_DEC_KEY2));
        // The next move of the focus is the user's own.
        Click(IDC_DEC_CIPHER);
        QCOMPARE(QApplication::focusWidget(), Item(IDC_DEC_CIPHER));
        QCOMPARE(PromptCount(), 1);
    }

    // A window destroyed while it shows (the session ending under it) commits a pending
    // composition as it hides, while the window is whole: the commit is encrypted once, and
    // nothing after it reaches the members that are gone (the sanitizer build checks that).
    void destroyingTheWindowWhileComposingEncryptsTheCommitFirst() {
        auto* plain = static_cast<kalvex::textfield::TextField*>(Item(IDC_ENC_PLAIN));
        plain->setFocus();
        m_dlg->SetDlgItemText(IDC_ENC_PLAIN, QString(300'000, u'文'));
        QTest::keyClick(plain, Qt::Key_End, Qt::ControlModifier);
        kalvex::SeedKeyTwoGenerator(7);
        kalvex::NextKeyTwo();
        const std::int64_t secondDraw = kalvex::NextKeyTwo();
        kalvex::SeedKeyTwoGenerator(7);
        kalvex::test::FakeInputMethod::Instance()->Compose(QStringLiteral("测试"));
        CloseWindow();
        QVERIFY(kalvex::test::FakeInputMethod::Instance()->Composing().isEmpty());
        QCOMPARE(kalvex::NextKeyTwo(), secondDraw);
    }

    // Read-only fields keep what the window wrote, whatever way in is tried: the input method
    // (asked whether the field takes input, composing, committing, replacing), keys, the
    // clipboard and the X11 selection, drops, undo and redo, and the context menu's entries.
    void readOnlyFieldsTakeNoInputByAnyWay() {
        auto* plain = static_cast<kalvex::textfield::TextField*>(Item(IDC_ENC_PLAIN));
        plain->setFocus();
        QTest::keyClicks(plain, "abc");  // several writes into the key fields, to undo
        m_dlg->SetDlgItemText(IDC_DEC_COMBINED, Text(IDC_ENC_COMBINED));
        Click(IDC_DECODE_TWO);
        QCOMPARE(Text(IDC_DEC_PLAIN), "abc");
        kalvex::test::FakeInputMethod* im = kalvex::test::FakeInputMethod::Instance();
        QVERIFY(im);

        auto sendImEvent = [](QWidget* w, const QString& commit, int replaceFrom, int length) {
            QInputMethodEvent event;
            event.setCommitString(commit, replaceFrom, length);
            QApplication::sendEvent(w, &event);
        };
        auto drop = [](QWidget* w) {
            QMimeData data;
            data.setText(QStringLiteral("dropped"));
            QWidget* target = w;
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) target = area->viewport();
            const QPoint at = target->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(target, &enter);
            QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(target, &move);
            QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(target, &dropped);
        };
        auto clickWith = [](QWidget* w, Qt::MouseButton button) {
            QWidget* target = w;
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) target = area->viewport();
            QTest::mouseClick(target, button, {}, target->rect().center());
        };
        // Every editing entry of a menu is disabled; copying and choosing stay.
        auto editingEntries = [](QMenu* menu) {
            QStringList enabled;
            for (QAction* a : menu->actions()) {
                const QString name = a->text().remove(u'&').section(u'\t', 0, 0);
                if (a->isEnabled() &&
                    QStringList{"Undo", "Redo", "Cut", "Paste", "Delete"}.contains(name))
                    enabled << name;
            }
            return enabled;
        };
        const struct {
            const char* name;
            std::function<void(QWidget*)> act;
        } ways[] = {
            {"input method asked",
             [&](QWidget* w) {
                 QVERIFY(!w->inputMethodQuery(Qt::ImEnabled).toBool());
                 QVERIFY(!w->testAttribute(Qt::WA_InputMethodEnabled));
             }},
            {"input method composes",
             [&](QWidget* w) {
                 im->Compose(QStringLiteral("nihao"));
                 if (auto* f = qobject_cast<kalvex::textfield::TextField*>(w))
                     QCOMPARE(f->preeditText(), "");
                 im->reset();
             }},
            {"input method commits", [&](QWidget* w) { sendImEvent(w, "你好", 0, 0); }},
            {"input method replaces", [&](QWidget* w) { sendImEvent(w, "你好", -1, 1); }},
            {"composition ended by a click",
             [&](QWidget* w) {
                 im->Compose(QStringLiteral("你好"));
                 clickWith(w, Qt::LeftButton);
                 im->reset();
             }},
            {"typed keys",
             [&](QWidget* w) {
                 QTest::keyClick(w, Qt::Key_End);
                 QTest::keyClicks(w, "x9");
                 QTest::keyClick(w, Qt::Key_Backspace);
                 QTest::keyClick(w, Qt::Key_Home);
                 QTest::keyClick(w, Qt::Key_Delete);
                 Type(w, QStringLiteral("汉"));
             }},
            {"cut and paste keys",
             [&](QWidget* w) {
                 QGuiApplication::clipboard()->setText(QStringLiteral("粘贴"));
                 QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
                 QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier);
                 QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
                 QTest::keyClick(w, Qt::Key_Insert, Qt::ShiftModifier);
             }},
            {"middle click",
             [&](QWidget* w) {
                 QGuiApplication::clipboard()->setText(QStringLiteral("选择"),
                                                       QClipboard::Selection);
                 clickWith(w, Qt::MiddleButton);
             }},
            {"drop", [&](QWidget* w) { drop(w); }},
            {"undo and redo keys",
             [&](QWidget* w) {
                 QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
                 QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                 QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
             }},
            {"context menu",
             [&](QWidget* w) {
                 if (auto* line = qobject_cast<QLineEdit*>(w)) {
                     line->selectAll();
                     std::unique_ptr<QMenu> menu(line->createStandardContextMenu());
                     QCOMPARE(editingEntries(menu.get()), QStringList());
                     return;
                 }
                 auto* field = static_cast<kalvex::textfield::TextField*>(w);
                 field->selectAll();
                 QStringList enabled{"menu not shown"};
                 const auto shown =
                     connect(field, &kalvex::textfield::TextField::contextMenuAboutToShow,
                             [&](QMenu* menu) {
                                 enabled = editingEntries(menu);
                                 QTimer::singleShot(0, menu, &QMenu::close);
                             });
                 QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                         field->viewport()->mapToGlobal(QPoint(5, 5)));
                 QApplication::sendEvent(field->viewport(), &event);
                 disconnect(shown);
                 QCOMPARE(enabled, QStringList());
             }},
        };
        for (const int id : {IDC_ENC_COMBINED, IDC_ENC_KEY1, IDC_ENC_KEY2, IDC_ENC_CIPHER,
                             IDC_CREDIT, IDC_DEC_PLAIN}) {
            QWidget* w = Item(id);
            const QString before = Text(id);
            QVERIFY(!before.isEmpty());
            for (const auto& way : ways) {
                w->setFocus();
                way.act(w);
                QVERIFY2(
                    Text(id) == before,
                    qPrintable(QStringLiteral("%1, %2: \"%3\"").arg(id).arg(way.name, Text(id))));
            }
        }
        // The key fields still hold numbers: the button encrypts without a prompt.
        m_messages.clear();
        Click(IDC_ENCRYPT);
        QCOMPARE(PromptCount(), 0);
        QCOMPARE(Text(IDC_ENC_PLAIN), "abc");
    }

    // A text the user clears or replaces in a multi-line field leaves no copy behind in the
    // window's member for it, which would hold its memory until the next action; one the
    // program set for the next exchange keeps its value.
    void membersLetGoOfTextTheUserClears() {
        auto* plain = static_cast<kalvex::textfield::TextField*>(Item(IDC_ENC_PLAIN));
        plain->setFocus();
        QTest::keyClicks(plain, "abc");
        m_dlg->SetDlgItemText(IDC_DEC_COMBINED, Text(IDC_ENC_COMBINED));
        Click(IDC_DECODE_TWO);
        QCOMPARE(m_dlg->m_decPlain, "abc");
        for (const int id : {IDC_DEC_COMBINED, IDC_DEC_CIPHER}) {
            Item(id)->setFocus();
            QTest::keyClick(Item(id), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(Item(id), Qt::Key_Delete);
        }
        QCOMPARE(m_dlg->m_decCombined, "");
        QCOMPARE(m_dlg->m_decCipher, "");
        m_dlg->m_decCipher = QStringLiteral("set for the next exchange");
        Item(IDC_DEC_CIPHER)->setFocus();
        QTest::keyClicks(Item(IDC_DEC_CIPHER), "x");
        QCOMPARE(m_dlg->m_decCipher, "set for the next exchange");
    }

    void writeExchangeDoesNotRestartLiveEncryption() {
        m_dlg->m_encPlain = "set by the program";
        m_dlg->UpdateData(false);
        QCOMPARE(Text(IDC_ENC_PLAIN), "set by the program");
        QCOMPARE(Text(IDC_ENC_CIPHER), "");
    }

    void aboutShowsOncePerArrivalOnTheCreditLine() {
        Item(IDC_DEC_PLAIN)->setFocus(Qt::OtherFocusReason);
        QCOMPARE(AboutCount(), 0);
        // A real box this time. When it closes, the desktop activates the dialog again, which
        // hands the focus back to the credit line.
        kalvex::dlg::SetMessageResponder([this](const kalvex::dlg::MessageRequest& r) {
            m_messages.push_back(r);
            // A box that comes back by itself: stop the loop.
            if (m_messages.size() > 3) return kalvex::dlg::MessageAnswer::kOk;
            kalvex::dlg::ExecMessageBox(r, [] {});
            r.owner->activateWindow();
            return kalvex::dlg::MessageAnswer::kOk;
        });
        QTest::keyClick(Item(IDC_DEC_PLAIN), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::activeWindow(), m_dlg.get());
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), Item(IDC_CREDIT));
        QCOMPARE(AboutCount(), 1);
        const kalvex::dlg::MessageRequest& about = m_messages.back();
        QCOMPARE(about.text, "Zedra编码\u3000可视化版本 v1.0\u3000@Kalvex");
        QCOMPARE(about.icon, kalvex::dlg::MessageIcon::kNone);
        QCOMPARE(about.owner, m_dlg.get());

        QTest::mouseClick(Item(IDC_DEC_KEY1), Qt::LeftButton);
        QTest::mouseClick(Item(IDC_CREDIT), Qt::LeftButton);
        QTRY_COMPARE(QApplication::activeWindow(), m_dlg.get());
        QCoreApplication::processEvents();
        QCOMPARE(AboutCount(), 2);
    }

    void enterAndEscape() {
        // Enter belongs to multi-line fields, read-only or not.
        QTest::keyClick(Item(IDC_ENC_PLAIN), Qt::Key_Return);
        QCOMPARE(Text(IDC_ENC_PLAIN), "\n");
        QTest::keyClick(Item(IDC_ENC_COMBINED), Qt::Key_Return);
        QVERIFY(m_dlg->isVisible());

        // In a single-line field it is OK: not while a field fails, which gets the focus.
        auto* key = qobject_cast<QLineEdit*>(Item(IDC_DEC_KEY2));
        Paste(IDC_DEC_KEY2, "no number");
        QTest::keyClick(Item(IDC_DEC_KEY1), Qt::Key_Return);
        QVERIFY(m_dlg->isVisible());
        QCOMPARE(PromptCount(), 1);
        QCOMPARE(QApplication::focusWidget(), key);
        QCOMPARE(key->selectedText(), "no number");

        Paste(IDC_DEC_KEY2, "8");
        QTest::keyClick(key, Qt::Key_Return);
        QVERIFY(!m_dlg->isVisible());
        QCOMPARE(m_dlg->result(), QDialog::Accepted);
        QCOMPARE(m_dlg->m_decKey2, 8);
    }

    void escapeAndCloseBoxCloseWithoutExchange_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("escape") << false;
        QTest::newRow("close box") << true;
    }
    void escapeAndCloseBoxCloseWithoutExchange() {
        QFETCH(bool, closeBox);
        Paste(IDC_DEC_CIPHER, "not read");
        Paste(IDC_DEC_KEY1, "no number either");
        if (closeBox) {
            m_dlg->close();
        } else {
            QTest::keyClick(Item(IDC_DEC_CIPHER), Qt::Key_Escape);
        }
        QCOMPARE(PromptCount(), 0);
        QVERIFY(!m_dlg->isVisible());
        QCOMPARE(m_dlg->result(), QDialog::Rejected);
        QCOMPARE(m_dlg->m_decCipher, "");
    }
};

int main(int argc, char** argv) {
    kalvex::test::UseFakeInputMethod();
    QApplication app(argc, argv);
    kalvex::BuildKeyAlphabet();
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "window_test.moc"
