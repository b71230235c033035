// SPDX-License-Identifier: MIT
// Every way to paste into every editable field of the main window, from every kind of clipboard:
// one that nobody owns, one holding only an image, one offering text only under a type no text
// field reads, and ordinary text as the control. Nothing may crash, and only text is inserted:
// the field's own text, all of it selected, stays when the clipboard has none.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <memory>

#include "app/kalvex_dlg.h"
#include "cipher/key_stream.h"
#include "dlg/message_box.h"
#include "res/resource.h"
#include "window_fixture.h"

namespace {

enum class Way { kCtrlV, kShiftInsert, kMiddleClick, kContextMenu };
enum class Offer { kNothing, kImageOnly, kUnknownType, kText };

const char* const kWayNames[] = {"Ctrl+V", "Shift+Insert", "middle click", "context menu"};
const char* const kOfferNames[] = {"nobody owns it", "image only", "unknown type", "text"};

// The clipboard, or the X11 primary selection for a middle click, in the state a row asks for.
void Offering(Offer offer, QClipboard::Mode mode, const QString& text) {
    QClipboard* cb = QGuiApplication::clipboard();
    switch (offer) {
        case Offer::kNothing:
            cb->clear(mode);
            break;
        case Offer::kImageOnly: {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(Qt::blue);
            auto* data = new QMimeData;
            data->setImageData(image);
            cb->setMimeData(data, mode);
            break;
        }
        case Offer::kUnknownType: {
            auto* data = new QMimeData;
            data->setData(QStringLiteral("text/x-kalvex-note"), "hidden text");
            cb->setMimeData(data, mode);
            break;
        }
        case Offer::kText:
            cb->setText(text, mode);
            break;
    }
}

// The Paste entry of an open context menu, whatever language the menu speaks.
QAction* PasteAction(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste")) return action;
        QString label = action->text();
        label.remove(u'&');
        if (label.startsWith(QLatin1String("Paste"))) return action;
    }
    return nullptr;
}

}  // namespace

class WindowPasteTest : public QObject, protected WindowFixture {
    Q_OBJECT

  private slots:
    void initTestCase() { kalvex::BuildKeyAlphabet(); }

    void init() { QVERIFY(OpenWindow()); }
    void cleanup() { CloseWindow(); }

    void pasteInsertsTextOnly_data() {
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("offer");
        QTest::addColumn<int>("field");
        for (int way = 0; way < 4; ++way) {
            for (int offer = 0; offer < 4; ++offer) {
                for (int field : {IDC_ENC_PLAIN, IDC_DEC_COMBINED, IDC_DEC_CIPHER, IDC_DEC_KEY1,
                                  IDC_DEC_KEY2}) {
                    QTest::addRow("%s, %s, %d", kWayNames[way], kOfferNames[offer], field)
                        << way << offer << field;
                }
            }
        }
    }
    void pasteInsertsTextOnly() {
        QFETCH(int, way);
        QFETCH(int, offer);
        QFETCH(int, field);
        const bool keyField = field == IDC_DEC_KEY1 || field == IDC_DEC_KEY2;
        const QString kept = keyField ? QStringLiteral("12345") : QStringLiteral("keep 这段 text");
        const QString pasted = keyField ? QStringLiteral("678") : QStringLiteral("pasted 文本 👍");
        QWidget* w = m_dlg->GetDlgItem(field);
        m_dlg->SetDlgItemText(field, kept);
        w->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);

        const auto mode =
            Way(way) == Way::kMiddleClick ? QClipboard::Selection : QClipboard::Clipboard;
        QClipboard* cb = QGuiApplication::clipboard();
        const bool reachable = mode == QClipboard::Clipboard || cb->supportsSelection();
        if (reachable) Offering(Offer(offer), mode, pasted);

        bool menuSeen = false;
        switch (Way(way)) {
            case Way::kCtrlV:
                QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
                break;
            case Way::kShiftInsert:
                QTest::keyClick(w, Qt::Key_Insert, Qt::ShiftModifier);
                break;
            case Way::kMiddleClick:
                // Where the platform has no selection, the click must simply do nothing.
                // Sent to the widget under the point: a field's viewport.
                if (QWidget* target = w->childAt(QPoint(w->width() / 2, 6))) {
                    QTest::mouseClick(target, Qt::MiddleButton, {},
                                      target->mapFrom(w, QPoint(w->width() / 2, 6)));
                } else {
                    QTest::mouseClick(w, Qt::MiddleButton, {}, QPoint(w->width() / 2, 6));
                }
                break;
            case Way::kContextMenu: {
                // The menu runs a loop of its own: find it from a timer, choose Paste, close it.
                QTimer poll;
                QObject::connect(&poll, &QTimer::timeout, [&] {
                    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                    if (!menu || menuSeen) return;
                    menuSeen = true;
                    if (QAction* paste = PasteAction(menu); paste && paste->isEnabled()) {
                        paste->trigger();
                    }
                    menu->close();
                });
                poll.start(5);
                // A right click arrives as a context-menu event at the widget under the pointer
                // (the viewport of a scrolling field).
                const QPoint at(w->width() / 2, 6);
                QWidget* target = w->childAt(at) ? w->childAt(at) : w;
                const QPoint local = target->mapFrom(w, at);
                QContextMenuEvent event(QContextMenuEvent::Mouse, local,
                                        target->mapToGlobal(local));
                QCoreApplication::sendEvent(target, &event);  // returns at once for a popup
                QTRY_VERIFY(menuSeen);
                QTRY_VERIFY(!QApplication::activePopupWidget());
                break;
            }
        }
        QCoreApplication::processEvents();

        const QString now = m_dlg->GetDlgItemText(field);
        if (Offer(offer) == Offer::kText && reachable) {
            QVERIFY2(now.contains(pasted), qPrintable(now));
            return;
        }
        QCOMPARE(now, kept);
    }

    // A text longer than a key field holds: as much as fits goes in, in place of the selection,
    // and a character outside the Basic Multilingual Plane is never cut in half.
    void longPasteIntoKeyFieldKeepsWhatFits() {
        auto* key = qobject_cast<QLineEdit*>(Item(IDC_DEC_KEY1));
        QVERIFY(key);
        const int max = key->maxLength();
        const struct {
            const char* name;
            QString pasted;
            QString expected;
        } cases[] = {
            {"digits", QString(max + 10, u'7'), QString(max - 2, u'7')},
            {"emoji across the end", QString(max - 3, u'1') + QStringLiteral("😀😀"),
             QString(max - 3, u'1')},
        };
        for (const auto& c : cases) {
            m_dlg->SetDlgItemText(IDC_DEC_KEY1, QStringLiteral("1234"));
            key->setFocus(Qt::OtherFocusReason);
            key->setSelection(1, 2);  // "23" gives way, "1" and "4" stay
            QGuiApplication::clipboard()->setText(c.pasted);
            QTest::keyClick(key, Qt::Key_V, Qt::ControlModifier);
            const QString now = Text(IDC_DEC_KEY1);
            QVERIFY2(now == u'1' + c.expected + u'4', c.name);
            // Told, not cut silently.
            QVERIFY2(QToolTip::isVisible() &&
                         QToolTip::text().contains(QString::number(c.expected.size())),
                     c.name);
            QToolTip::hideText();
        }
    }

    // Text another program offers as UTF-8 comes in byte for byte: its byte order mark and its
    // NULs, trailing ones included, which Qt's own conversion to text would drop.
    void pastedTextKeepsByteOrderMarkAndNuls() {
        const QByteArray bytes(
            "\xEF\xBB\xBF"
            "a\0"
            "\xE4\xB8\xAD"
            "b\0",
            10);
        const QString expected =
            QStringLiteral("\uFEFFa") + QChar(0) + QStringLiteral("中b") + QChar(0);
        for (const int id : {IDC_ENC_PLAIN, IDC_DEC_CIPHER, IDC_DEC_KEY1}) {
            auto* data = new QMimeData;
            data->setData(QStringLiteral("text/plain;charset=utf-8"), bytes);
            data->setData(QStringLiteral("text/plain"), "a");  // as converted elsewhere
            QGuiApplication::clipboard()->setMimeData(data);
            m_dlg->SetDlgItemText(id, QString());
            Item(id)->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(Item(id), Qt::Key_V, Qt::ControlModifier);
            QVERIFY2(Text(id) == expected, qPrintable(QString::number(id)));
        }
        QCOMPARE(m_dlg->m_encPlain, expected);
    }

    // A key field holds far more than any number with blanks around it, and 100 KB pasted
    // into it leave it as quick as ever: only its limit goes in.
    void keyFieldLimit() {
        auto* key = qobject_cast<QLineEdit*>(Item(IDC_DEC_KEY1));
        QVERIFY(key);
        QCOMPARE(key->maxLength(), kalvex::kKeyFieldLimit);
        QCOMPARE(qobject_cast<QLineEdit*>(Item(IDC_DEC_KEY2))->maxLength(), kalvex::kKeyFieldLimit);
        QString emoji;
        while (emoji.toUtf8().size() < 100'000) emoji += QStringLiteral("\U0001F600");
        m_dlg->SetDlgItemText(IDC_DEC_KEY1, QString());
        key->setFocus(Qt::OtherFocusReason);
        QGuiApplication::clipboard()->setText(emoji);
        QTest::keyClick(key, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Text(IDC_DEC_KEY1), emoji.left(kalvex::kKeyFieldLimit));
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        // A number typed with blanks and text around it is kept whole.
        const QString typed = QString(40, u' ') + QStringLiteral("-9223372036854775808 and more");
        key->clear();
        QTest::keyClicks(key, typed);
        QCOMPARE(Text(IDC_DEC_KEY1), typed);
        QVERIFY(!QToolTip::isVisible());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WindowPasteTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "window_paste_test.moc"
