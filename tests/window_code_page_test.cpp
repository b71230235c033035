// SPDX-License-Identifier: MIT
// The window with texts from and for code-page systems, driven as a user would: lines decoded
// whatever encoding their bytes are in, the 文本编码 menu of the multi-line fields, characters
// a code page lacks marked and asked about, and line breaks written as CR LF.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "app/kalvex_dlg.h"
#include "cipher/cipher.h"
#include "cipher/key_stream.h"
#include "codepage/encoding.h"
#include "codepage/text_conversion.h"
#include "res/resource.h"
#include "textfield/text_field.h"
#include "window_fixture.h"

using kalvex::textfield::MarkedRange;
using kalvex::textfield::TextField;

namespace {

const QString kSentinel = QStringLiteral("clipboard before");

QString Clipboard() { return QGuiApplication::clipboard()->text(); }

void Type(QWidget* w, const QString& text) {
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text, Qt::NoModifier);
}

// The entry whose label is `name`, or starts with it and goes on with what the decode read.
QAction* Entry(QMenu* menu, const QString& name) {
    for (QAction* action : menu->actions()) {
        if (action->text() == name || action->text().startsWith(name + u'（')) return action;
        if (action->menu()) {
            if (QAction* inner = Entry(action->menu(), name)) return inner;
        }
    }
    return nullptr;
}

QStringList Labels(QMenu* menu) {
    QStringList labels;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) labels << action->text();
    }
    return labels;
}

// The plaintext bytes inside a combined line.
QByteArray PlainBytesOf(const QString& line) {
    const kalvex::CombinedLine parts = kalvex::ParseCombinedLine(line.toStdString());
    return QByteArray::fromStdString(
        kalvex::DecryptText(parts.keyOne, parts.keyTwo, parts.ciphertext));
}

QByteArray InEncoding(const QString& text, const char* encoding) {
    return QByteArray::fromStdString(
        kalvex::codepage::Encode(text.toStdString(), *kalvex::codepage::FindEncoding(encoding))
            .bytes);
}

}  // namespace

class WindowCodePageTest : public QObject, protected WindowFixture {
    Q_OBJECT

  private:
    TextField* Field(int id) const { return qobject_cast<TextField*>(Item(id)); }

    // Opens the field's context menu with a right click, hands it to `use` while it shows and
    // closes it.
    void WithContextMenu(int id, const std::function<void(QMenu*)>& use) {
        TextField* field = Field(id);
        bool used = false;
        const auto connection =
            connect(field, &TextField::contextMenuAboutToShow, this, [&](QMenu* menu) {
                QTimer::singleShot(0, menu, [&, menu] {
                    use(menu);
                    used = true;
                    menu->close();
                });
            });
        const QPoint at(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, field->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(field->viewport(), &event);
        disconnect(connection);
        QVERIFY(used);
    }

    void Choose(const QString& name, int fieldId = IDC_ENC_PLAIN) {
        WithContextMenu(fieldId, [&](QMenu* menu) {
            QAction* entry = Entry(menu, name);
            QVERIFY2(entry, qPrintable(name));
            entry->trigger();
        });
    }

    QString EntryLabel(const QString& name) {
        QString label;
        WithContextMenu(IDC_DEC_PLAIN, [&](QMenu* menu) {
            if (QAction* entry = Entry(menu, name)) label = entry->text();
        });
        return label;
    }

  private slots:
    void init() {
        QGuiApplication::clipboard()->setText(kSentinel);
        QVERIFY(OpenWindow());
    }
    void cleanup() { CloseWindow(); }

    void linesFromCodePageSystemsDecodeIntact_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("readAs");
        QTest::addColumn<QString>("menuEntry");
        // Made by: printf TEXT | iconv -t CP936 (or CP950) | kalvex-cli encrypt --keys 1700000000
        // 12345 -
        const QString gbk = QStringLiteral("1700000000 12345 tY73rNL9hqrtt1EqDyQ=");
        const QString big5 = QStringLiteral("1700000000 12345 sA6IhtX16I9wEhgKeA==");
        QTest::newRow("GBK, by default") << gbk << ""
                                         << "zh_CN" << QStringLiteral("你好，世界 GBK") << "GBK"
                                         << QStringLiteral("自动（已按 GBK 读取）");
        QTest::newRow("Big5, chosen") << big5 << "Big5"
                                      << "zh_CN" << QStringLiteral("繁體中文 Big5") << "Big5"
                                      << "Big5";
        QTest::newRow("Big5, by default on a Taiwanese system")
            << big5 << ""
            << "zh_TW" << QStringLiteral("繁體中文 Big5") << "Big5"
            << QStringLiteral("自动（已按 Big5 读取）");
        QTest::newRow("UTF-8 before a chosen code page that cannot read it")
            << "0 0 " + QString::fromLatin1(QByteArray("€ UTF-8").toBase64()) << "Big5"
            << "zh_CN" << QStringLiteral("€ UTF-8") << "UTF-8"
            << QStringLiteral("Big5（已按 UTF-8 读取）");
    }
    void linesFromCodePageSystemsDecodeIntact() {
        QFETCH(QString, line);
        QFETCH(QString, choice);
        QFETCH(QString, locale);
        QFETCH(QString, plain);
        QFETCH(QString, readAs);
        QFETCH(QString, menuEntry);
        m_dlg->m_localeEncoding = kalvex::codepage::EncodingForLocale(locale.toStdString());
        if (!choice.isEmpty()) Choose(choice, IDC_DEC_COMBINED);
        m_dlg->SetDlgItemText(IDC_DEC_COMBINED, line);
        QTest::mouseClick(Item(IDC_DECODE_TWO), Qt::LeftButton);
        QCOMPARE(Text(IDC_DEC_PLAIN), plain);
        QCOMPARE(Clipboard(), plain);
        QCOMPARE(Text(IDC_ENC_COMBINED), "");  // a choice with no plaintext encrypts nothing

        // Where the user sees what it was read as: the menu, and what a screen reader says.
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(Item(IDC_DEC_PLAIN));
        QCOMPARE(field->text(QAccessible::Description), "已按 " + readAs + " 读取");
        QCOMPARE(EntryLabel(choice.isEmpty() ? QStringLiteral("自动") : choice), menuEntry);
    }

    // The menu is the same in every multi-line field and one choice holds for the window; a
    // choice encrypts the plaintext again, its bytes now in the code page, line breaks as CR LF,
    // and leaves the clipboard alone as typing does.
    void menuChoiceRewritesTheLiveLine() {
        for (const int id : {IDC_ENC_COMBINED, IDC_ENC_PLAIN, IDC_ENC_CIPHER, IDC_DEC_COMBINED,
                             IDC_DEC_CIPHER, IDC_DEC_PLAIN}) {
            WithContextMenu(id, [&](QMenu* menu) {
                QAction* encodings = menu->actions().back();
                QCOMPARE(encodings->text(), "文本编码");
                QCOMPARE(Labels(encodings->menu()),
                         QStringList({"自动", "UTF-8", "GBK", "GB18030", "Big5", "Shift_JIS",
                                      "EUC-KR", "Windows-1251", "Windows-1252", "其他"}));
                QCOMPARE(
                    Labels(encodings->menu()->actions().back()->menu()),
                    QStringList({"Windows-874", "Windows-1250", "Windows-1253", "Windows-1254",
                                 "Windows-1255", "Windows-1256", "Windows-1257", "Windows-1258"}));
                QVERIFY(Entry(menu, "自动")->isChecked());
            });
        }

        const QString plain = QStringLiteral("你好\n世界\r\n€");
        Item(IDC_ENC_PLAIN)->setFocus();
        Type(Item(IDC_ENC_PLAIN), plain);
        QCOMPARE(PlainBytesOf(Text(IDC_ENC_COMBINED)), plain.toUtf8());

        struct Step {
            const char* entry;
            int field;
            QByteArray bytes;
        };
        const Step steps[] = {
            {"GBK", IDC_DEC_PLAIN, InEncoding(QStringLiteral("你好\r\n世界\r\n€"), "gbk")},
            {"Windows-1258", IDC_ENC_COMBINED, QByteArray("??\r\n??\r\n\x80")},
            {"UTF-8", IDC_ENC_PLAIN, plain.toUtf8()},
            {"自动", IDC_DEC_CIPHER, plain.toUtf8()},
        };
        unsigned seed = 1;
        for (const Step& step : steps) {
            // Each step draws key two from its own seed: the line changes even where the
            // bytes do not, which shows that the choice encrypted again.
            kalvex::SeedKeyTwoGenerator(seed++);
            const QString before = Text(IDC_ENC_COMBINED);
            Choose(step.entry, step.field);
            QVERIFY2(Text(IDC_ENC_COMBINED) != before, step.entry);
            QCOMPARE(PlainBytesOf(Text(IDC_ENC_COMBINED)), step.bytes);
            QCOMPARE(m_dlg->m_encCombined, Text(IDC_ENC_COMBINED));
            WithContextMenu(IDC_ENC_CIPHER,
                            [&](QMenu* menu) { QVERIFY(Entry(menu, step.entry)->isChecked()); });
        }
        QCOMPARE(Clipboard(), kSentinel);
        QCOMPARE(m_messages.size(), 0u);
    }

    // A wrong guess is one click to mend: a choice in the menu reads the last decoded bytes again
    // at once, into 明文 and onto the clipboard while it still holds the last reading; "自动"
    // goes back to the guess.
    void choiceReadsTheLastDecodedBytesAgain() {
        const QString japanese = QStringLiteral("日本語のテキストです");
        const QByteArray bytes = InEncoding(japanese, "shift_jis");
        const QString asGbk = QString::fromStdString(
            kalvex::codepage::Decode(bytes.toStdString(), *kalvex::codepage::FindEncoding("gbk"))
                .text);
        QVERIFY(!asGbk.isEmpty() && asGbk != japanese);
        m_dlg->SetDlgItemText(IDC_DEC_COMBINED, "0 0 " + QString::fromLatin1(bytes.toBase64()));
        QTest::mouseClick(Item(IDC_DECODE_TWO), Qt::LeftButton);
        QCOMPARE(Text(IDC_DEC_PLAIN), japanese);
        const QString keys = Text(IDC_DEC_KEY1) + Text(IDC_DEC_KEY2);

        Choose("GBK", IDC_DEC_PLAIN);
        QCOMPARE(Text(IDC_DEC_PLAIN), asGbk);
        QCOMPARE(Clipboard(), asGbk);
        QCOMPARE(EntryLabel("GBK"), QStringLiteral("GBK"));
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(Item(IDC_DEC_PLAIN));
        QCOMPARE(field->text(QAccessible::Description), "已按 GBK 读取");

        QGuiApplication::clipboard()->setText(kSentinel);  // the user copied something else
        Choose("自动", IDC_DEC_PLAIN);
        QCOMPARE(Text(IDC_DEC_PLAIN), japanese);
        QCOMPARE(Clipboard(), kSentinel);
        QCOMPARE(Text(IDC_DEC_KEY1) + Text(IDC_DEC_KEY2), keys);
        QCOMPARE(m_messages.size(), 0u);
    }

    // Another program's clipboard is never read by a choice in the menu, however long it takes
    // to answer: only what this window knows of its own copies decides whether it copies again.
    // On Wayland the other program is a real one, which serves one paste and then ends; here,
    // data that counts every time it is asked for.
    void choiceNeverReadsAnotherProgramsClipboard() {
        class ForeignData : public QMimeData {
          public:
            explicit ForeignData(int& asked) : m_asked(asked) {}
            QStringList formats() const override { return {QStringLiteral("text/plain")}; }

          protected:
            QVariant retrieveData(const QString& format, QMetaType type) const override {
                ++m_asked;
                return QMimeData::retrieveData(format, type);
            }

          private:
            int& m_asked;
        };
        m_dlg->SetDlgItemText(
            IDC_DEC_COMBINED,
            "0 0 " + QString::fromLatin1(InEncoding("日本語", "shift_jis").toBase64()));
        QTest::mouseClick(Item(IDC_DECODE_TWO), Qt::LeftButton);
        const bool wayland = QGuiApplication::platformName() == u"wayland";
        int asked = 0;
        QProcess owner;
        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
        if (wayland) {
            owner.start(QStringLiteral("wl-copy"),
                        {"--foreground", "--paste-once", "held by another program"});
            QVERIFY2(owner.waitForStarted(), "wl-copy (scripts/install-deps.sh wayland)");
            QTRY_VERIFY(changed.count() > 0);  // its offer reached the window
        } else {
            QGuiApplication::clipboard()->setMimeData(new ForeignData(asked));
        }
        Choose("GBK", IDC_DEC_PLAIN);
        Choose("Shift_JIS", IDC_DEC_PLAIN);
        QCOMPARE(Text(IDC_DEC_PLAIN), QStringLiteral("日本語"));
        if (wayland) {
            QTest::qWait(200);  // a paste request would have ended it by now
            QCOMPARE(owner.state(), QProcess::Running);
            owner.kill();
            owner.waitForFinished();
        } else {
            QCOMPARE(asked, 0);
        }

        // Copied again by this window: the next choice replaces it once more.
        QTest::mouseClick(Item(IDC_DECODE_ONE), Qt::LeftButton);
        Choose("GBK", IDC_DEC_PLAIN);
        QCOMPARE(Clipboard(), Text(IDC_DEC_PLAIN));
        QVERIFY(Clipboard() != QStringLiteral("日本語"));
    }

    void lostCharactersAreMarkedAndAskedAbout_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("copy anyway") << true;
        QTest::newRow("do not copy") << false;
    }
    void lostCharactersAreMarkedAndAskedAbout() {
        QFETCH(bool, yes);
        Choose("GBK");
        TextField* plain = Field(IDC_ENC_PLAIN);
        plain->setFocus();
        Type(plain, QStringLiteral("a\U0001F600b"));
        QCOMPARE(PlainBytesOf(Text(IDC_ENC_COMBINED)), "a?b");
        QCOMPARE(plain->markedRanges(), (std::vector<MarkedRange>{{1, 2}}));
        QCOMPARE(plain->markToolTip(plain->markedRanges().front()).section('\n', 0, 0),
                 "\U0001F600 会变成 ?");
        QCOMPARE(m_messages.size(), 0u);  // typing never asks

        m_answer = yes ? kalvex::dlg::MessageAnswer::kYes : kalvex::dlg::MessageAnswer::kNo;
        const QString live = Text(IDC_ENC_COMBINED);
        QTest::mouseClick(Item(IDC_ENCRYPT), Qt::LeftButton);
        QVERIFY(Text(IDC_ENC_COMBINED) != live);  // encrypted again and shown, either way
        QCOMPARE(m_messages.size(), 1u);
        const kalvex::dlg::MessageRequest& question = m_messages.front();
        QCOMPARE(question.buttons, kalvex::dlg::MessageButtons::kYesNo);
        QCOMPARE(question.owner, m_dlg.get());
        QVERIFY(question.text.contains("1 个字符") && question.text.contains("GBK"));
        QCOMPARE(Clipboard(), yes ? Text(IDC_ENC_COMBINED) : kSentinel);

        // Gone with the character: no mark, and the button copies without asking.
        QTest::keyClick(plain, Qt::Key_Left);
        QTest::keyClick(plain, Qt::Key_Backspace);
        QVERIFY(plain->markedRanges().empty());
        QTest::mouseClick(Item(IDC_ENCRYPT), Qt::LeftButton);
        QCOMPARE(m_messages.size(), 1u);
        QCOMPARE(Clipboard(), Text(IDC_ENC_COMBINED));
        QCOMPARE(PlainBytesOf(Clipboard()), "ab");

        // Under 自动 the same character is written as it is, and nothing is marked.
        Type(plain, QStringLiteral("\U0001F600"));
        QCOMPARE(plain->markedRanges().size(), 1u);
        Choose("自动");
        QVERIFY(plain->markedRanges().empty());
        QCOMPARE(PlainBytesOf(Text(IDC_ENC_COMBINED)), QStringLiteral("a\U0001F600b").toUtf8());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kalvex::BuildKeyAlphabet();
    WindowCodePageTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "window_code_page_test.moc"
