// SPDX-License-Identifier: MIT
// The dialog layer on its own: integer fields, exchange failures, held-back notifications,
// translation of the standard buttons.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <new>
#include <vector>

#include "dlg/controls.h"
#include "dlg/dialog.h"
#include "dlg/message_box.h"
#include "dlg/win_app.h"
#include "res/dialog_templates.h"
#include "res/resource.h"

namespace {

// Exchanges one integer field and counts what its handlers saw.
class ProbeDialog : public kalvex::dlg::CDialogEx {
  public:
    // The dialog uses the real main template because the exchange and the message map below look
    // up IDC_DEC_KEY1 and IDC_DEC_CIPHER among its controls.
    ProbeDialog() : kalvex::dlg::CDialogEx(kalvex::res::FindDialogTemplate(IDD_MAIN_DIALOG)) {}

    // Starts at a nonzero value, so a failed read that stored 0 would not pass for one that left
    // the key alone.
    std::int64_t m_key = 5;
    QString m_text;
    // Makes the exchange throw after the key and before the cipher text, so a test can tell which
    // fields were reached.
    bool m_throw = false;
    // Counts changes of both mapped fields together; a test zeroes it after filling the controls,
    // since that raises changes too.
    int m_changes = 0;
    int m_focusIns = 0;

    void OnChange() { ++m_changes; }
    void OnFocus() { ++m_focusIns; }

  protected:
    // The order of the fields is what the tests rely on. A key that fails to parse must not stop
    // the cipher field from being read, while the exception between them must.
    void DoDataExchange(kalvex::dlg::CDataExchange* pDX) override {
        kalvex::dlg::DDX_Text(pDX, IDC_DEC_KEY1, m_key);
        if (m_throw) throw std::bad_alloc();
        kalvex::dlg::DDX_Text(pDX, IDC_DEC_CIPHER, m_text);
    }
    std::span<const kalvex::dlg::MessageMapEntry> GetMessageMap() const override {
        using kalvex::dlg::MapEntry;
        using kalvex::dlg::Notification;
        // Static because the returned span only points at the entries; a local array would be gone
        // once the function returned.
        static const kalvex::dlg::MessageMapEntry kMap[] = {
            MapEntry(Notification::kChange, IDC_DEC_KEY1, &ProbeDialog::OnChange),
            MapEntry(Notification::kChange, IDC_DEC_CIPHER, &ProbeDialog::OnChange),
            MapEntry(Notification::kSetFocus, IDC_DEC_KEY1, &ProbeDialog::OnFocus),
        };
        return kMap;
    }
};

}  // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one. The
// responder installed by init() stands in for the user, so a message is recorded in m_messages and
// answered with m_answer instead of waiting for a click.
class DlgLayerTest : public QObject {
    Q_OBJECT

  private:
    std::vector<kalvex::dlg::MessageRequest> m_messages;
    // init() leaves this value as it is, so a test that depends on the answer sets it first.
    kalvex::dlg::MessageAnswer m_answer = kalvex::dlg::MessageAnswer::kOk;

  private slots:
    void init() {
        m_messages.clear();
        kalvex::dlg::SetMessageResponder([this](const kalvex::dlg::MessageRequest& r) {
            m_messages.push_back(r);
            return m_answer;
        });
    }
    // The responder captures this object, so it is taken out again before the object can go away.
    void cleanup() { kalvex::dlg::SetMessageResponder(nullptr); }

    void parsesIntegerFields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << "42" << true << 42LL;
        QTest::newRow("negative") << "-17" << true << -17LL;
        // Leading blanks, one sign and leading zeros are accepted, and reading stops at the first
        // character that is no digit: " \t+0012abc" gives 12.
        QTest::newRow("blanks, plus, zeros, trailing text") << " \t+0012abc" << true << 12LL;
        QTest::newRow("max") << "9223372036854775807" << true << 9223372036854775807LL;
        // Written as a subtraction because C++ applies the minus to a literal already read, and
        // 9223372036854775808 does not fit in a long long.
        QTest::newRow("min") << "-9223372036854775808" << true << (-9223372036854775807LL - 1);
        // 60 blanks and three digits fill 63 bytes exactly, so the whole of 123 counts. The next
        // row has one blank more, which pushes the 3 to byte 64 and leaves 12.
        QTest::newRow("63rd byte is the last that counts")
            << QString(60, u' ') + "123" << true << 123LL;
        QTest::newRow("number cut at 63 bytes") << QString(61, u' ') + "123" << true << 12LL;
        QTest::newRow("empty") << "" << false << 0LL;
        QTest::newRow("blank") << "   \n" << false << 0LL;
        QTest::newRow("letter first") << "x12" << false << 0LL;
        QTest::newRow("sign only") << "-" << false << 0LL;
        QTest::newRow("two signs") << "+-1" << false << 0LL;
        // One past the maximum gives no value at all; it is neither clamped nor wrapped.
        QTest::newRow("out of range") << "9223372036854775808" << false << 0LL;
        QTest::newRow("digits beyond 63 bytes") << QString(63, u' ') + "1" << false << 0LL;
        QTest::newRow("full-width digits") << "１２" << false << 0LL;
    }
    void parsesIntegerFields() {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QFETCH(qint64, value);
        const auto parsed = kalvex::dlg::ParseIntegerField(text);
        QCOMPARE(parsed.has_value(), reads);
        // A failed QCOMPARE above returns from the test, so the optional is known to hold a value
        // here. Rows that do not read never have their value column compared.
        if (reads) QCOMPARE(*parsed, value);
    }

    void failedFieldPromptsKeepsValueAndReadsOn() {
        ProbeDialog dlg;
        dlg.Create();
        dlg.show();
        // (On Wayland the compositor activates the window once it maps.)
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // QApplication::focusWidget() reports a widget only while a window of the application is
        // active, so the focus check below needs this wait.
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dlg; }));
        dlg.SetDlgItemText(IDC_DEC_KEY1, "abc");
        dlg.SetDlgItemText(IDC_DEC_CIPHER, "later field");
        // Filling the two controls has raised change notifications of its own; counting restarts
        // here.
        dlg.m_changes = 0;

        // One bad field makes the whole exchange return false, yet the cipher text after it is
        // still stored and the user sees a single message.
        QVERIFY(!dlg.UpdateData(true));
        QCOMPARE(dlg.m_key, 5);               // last valid value kept
        QCOMPARE(dlg.m_text, "later field");  // the fields after it are still read
        QCOMPARE(m_messages.size(), 1u);
        QCOMPARE(m_messages[0].text, kalvex::dlg::kIntegerPrompt);
        QCOMPARE(m_messages[0].title, QCoreApplication::applicationName());
        QCOMPARE(m_messages[0].icon, kalvex::dlg::MessageIcon::kWarning);
        QCOMPARE(m_messages[0].owner, &dlg);
        auto* key = qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_DEC_KEY1));
        QCOMPARE(QApplication::focusWidget(), key);
        // The rejected text is left selected, so the next key typed replaces it.
        QCOMPARE(key->selectedText(), "abc");
        // The focus move was the exchange's own doing: no handler ran.
        QCOMPARE(dlg.m_focusIns, 0);

        // A write exchange sets changed fields without raising their change notifications.
        dlg.m_key = -3;
        QVERIFY(dlg.UpdateData(false));
        QCOMPARE(dlg.GetDlgItemText(IDC_DEC_KEY1), "-3");
        QCOMPARE(dlg.m_changes, 0);
        // Outside an exchange the same notifications reach their handlers.
        dlg.SetDlgItemText(IDC_DEC_KEY1, "7");
        QCOMPARE(dlg.m_changes, 1);
    }

    void otherFailureShowsInternalErrorAndEndsTheExchange() {
        ProbeDialog dlg;
        dlg.Create();
        dlg.m_throw = true;
        dlg.SetDlgItemText(IDC_DEC_CIPHER, "unread");
        // The std::bad_alloc must not leave UpdateData: it becomes a false result and one message.
        QVERIFY(!dlg.UpdateData(true));
        QCOMPARE(m_messages.size(), 1u);
        QCOMPARE(m_messages[0].text, kalvex::dlg::kInternalErrorMessage);
        QCOMPARE(m_messages[0].icon, kalvex::dlg::MessageIcon::kWarning);
        // The control holds "unread", but the throw came before its DDX_Text call, so the member
        // is still empty.
        QCOMPARE(dlg.m_text, "");
        QVERIFY(!dlg.InExchange());  // notifications flow again afterwards
    }

    void questionIsAnsweredByTheResponderOrTheBox() {
        QWidget owner;
        const kalvex::dlg::MessageRequest request{&owner, "title", "go on?"};
        for (const auto answer :
             {kalvex::dlg::MessageAnswer::kYes, kalvex::dlg::MessageAnswer::kNo}) {
            // The responder reads m_answer when it is called, so changing the member is enough to
            // answer the next question differently.
            m_answer = answer;
            QCOMPARE(kalvex::dlg::AskYesNo(request), answer == kalvex::dlg::MessageAnswer::kYes);
        }
        QCOMPARE(m_messages.size(), 2u);
        QCOMPARE(m_messages[0].buttons, kalvex::dlg::MessageButtons::kYesNo);
        QCOMPARE(m_messages[0].icon, kalvex::dlg::MessageIcon::kQuestion);
        QCOMPARE(m_messages[0].text, "go on?");

        // A real box: Yes is the default button, Escape answers No.
        QCOMPARE(kalvex::dlg::ExecMessageBox(m_messages[0], [] {}),
                 kalvex::dlg::MessageAnswer::kYes);
        // The callback has to run while the box is open, since it finds the box as the active
        // modal widget and sends Escape to it.
        const auto escaped = kalvex::dlg::ExecMessageBox(m_messages[0], [] {
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
        });
        QCOMPARE(escaped, kalvex::dlg::MessageAnswer::kNo);
    }

    void standardButtonsAreTranslated() {
        QVERIFY(kalvex::dlg::InstallQtTranslation(*qApp, "zh_CN"));
        // "QPlatformTheme" is the context in which Qt looks up its standard button texts, so this
        // lookup fails if only the application's own strings were loaded.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), "确定");
    }
};

// Supplies main() and creates the QApplication that has to exist before any widget does.
QTEST_MAIN(DlgLayerTest)
#include "dlg_layer_test.moc"
