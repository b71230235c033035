// The light multi-line view for long texts: its rows, selection, copy, scrolling and editing.
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "app/dlg/controls.h"
#include "app/dlg/long_line_view.h"

using kdlg::LongLineView;

namespace {

QString Base64Line(qsizetype length) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QString text(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i) text[i] = QLatin1Char(kAlphabet[(i * 37 + i / 7) % 64]);
    return text;
}

QString Prose() {
    return QStringLiteral(
        "今天的天气很好，我们一起去公园散步吧。The quick brown fox jumps.\n"
        "\n"
        "第二段\tWith a tab, an emoji \U0001F600 and\U0001F600\U0001F600 more "
        "中文和English混在一起。\n");
}

// The rows cover the text exactly, one after the other; no row is wider than the text area
// unless it holds a single character; a row ends early only at a line break, so the next
// character would not have fitted; no row splits a surrogate pair or holds a line break inside.
void VerifyRows(LongLineView& view) {
    const QString& text = view.text();
    const std::vector<qsizetype> rows = view.rowStarts();
    QVERIFY(!rows.empty());
    QCOMPARE(rows.front(), 0);
    const qreal width = view.textWidth();
    for (size_t r = 0; r < rows.size(); ++r) {
        const qsizetype start = rows[r];
        const qsizetype end = r + 1 < rows.size() ? rows[r + 1] : text.size();
        QVERIFY2(end > start || r + 1 == rows.size(), qPrintable(QString::number(r)));
        if (start < text.size()) QVERIFY(!text[start].isLowSurrogate());
        qreal x = 0;
        qsizetype chars = 0;
        for (qsizetype i = start; i < end; ++i) {
            if (text[i] == u'\n' || text[i] == u'\r') {
                const bool crlf = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
                QCOMPARE(i, crlf ? end - 2 : end - 1);
                continue;
            }
            if (text[i].isLowSurrogate()) continue;
            x += view.advance(i);
            ++chars;
        }
        QVERIFY2(x <= width + 1e-9 || chars == 1,
                 qPrintable(QStringLiteral("row %1 is %2 wide in %3").arg(r).arg(x).arg(width)));
        const bool brokenAtLineBreak =
            end > start && (text[end - 1] == u'\n' || text[end - 1] == u'\r');
        if (r + 1 < rows.size() && !brokenAtLineBreak) {
            QVERIFY2(x + view.advance(end) > width, qPrintable(QString::number(r)));
        }
    }
    const bool endsWithBreak = text.endsWith(u'\n') || text.endsWith(u'\r');
    QCOMPARE(rows.back() == text.size(), endsWithBreak || text.isEmpty());
}

}  // namespace

class LongLineViewTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QWidget> window_;
    LongLineView* view_ = nullptr;

    void Show(const QString& text, int width = 270, bool readOnly = false) {
        window_ = std::make_unique<QWidget>();
        view_ = new LongLineView(window_.get());
        view_->setGeometry(10, 10, width, 54);
        view_->setReadOnly(readOnly);
        view_->setText(text);
        window_->resize(width + 20, 80);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        view_->setFocus();
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(view_, Qt::Key(key), mods);
    }
    QString Copied() {
        QGuiApplication::clipboard()->clear();
        Key(Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    }

  private slots:
    void cleanup() { window_.reset(); }

    void rowsCoverTheTextExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("empty") << QString() << 270;
        QTest::newRow("one base64 line") << Base64Line(5000) << 270;
        QTest::newRow("prose with breaks, tabs and emoji") << Prose().repeated(20) << 270;
        QTest::newRow("only line breaks") << QStringLiteral("\n\n\n") << 270;
        QTest::newRow("\\r\\n and lone \\r")
            << QStringLiteral("one\r\ntwo\rthree\r\n\r\n").repeated(5) + Base64Line(200) + "\r"
            << 270;
        QTest::newRow("narrower than a character") << Prose() << 12;
    }
    void rowsCoverTheTextExactly() {
        QFETCH(QString, text);
        QFETCH(int, width);
        Show(text, width);
        VerifyRows(*view_);
        // A narrower field breaks the same text into more rows, still exactly.
        const qreal before = view_->textWidth();
        view_->resize(view_->width() - 8, view_->height());
        QVERIFY(view_->textWidth() < before || before == 0);
        VerifyRows(*view_);
    }

    // Edits lay out again only from where they happen; the rows must match a fresh layout.
    void editsKeepTheLayoutOfAFreshText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("base64") << Base64Line(3000);
        QTest::newRow("prose") << Prose().repeated(10);
    }
    void editsKeepTheLayoutOfAFreshText() {
        QFETCH(QString, text);
        Show(text);
        const std::vector<qsizetype> rows = view_->rowStarts();
        LongLineView fresh(window_.get());
        fresh.setGeometry(view_->geometry());
        fresh.show();
        QCOMPARE(fresh.textWidth(), view_->textWidth());
        auto same = [&](const char* what, qsizetype at) {
            fresh.setText(view_->text());
            QVERIFY2(view_->rowStarts() == fresh.rowStarts(),
                     qPrintable(QStringLiteral("%1 at %2").arg(what).arg(at)));
        };
        // At row starts a narrow character may now fit at the end of the row before; a deleted
        // one may let the next character up; line breaks end rows early.
        for (size_t r = 1; r < 24; ++r) {
            const qsizetype at = view_->rowStarts()[r];
            view_->setCursorPosition(at);
            Key(Qt::Key_L);
            same("narrow typed", at);
            Key(Qt::Key_Backspace);
            same("backspace", at);
            Key(Qt::Key_Delete);
            same("delete", at);
            Key(Qt::Key_Return);
            same("line break", at);
            Key(Qt::Key_Z, Qt::ControlModifier);
            Key(Qt::Key_Z, Qt::ControlModifier);
            same("undo", at);
        }
        view_->setCursorPosition(rows[7] + 2);
        Key(Qt::Key_W);
        same("inside a row", rows[7] + 2);
        Key(Qt::Key_End, Qt::ControlModifier);
        Key(Qt::Key_Return);
        Key(Qt::Key_W);
        same("at the end", view_->text().size());
    }

    void keyboardSelectionCopiesTheUnbrokenText() {
        const QString line = Base64Line(4000);
        Show(line, 270, true);
        const std::vector<qsizetype> rows = view_->rowStarts();
        QVERIFY(rows.size() > 20);

        view_->setCursorPosition(rows[1] + 3);
        Key(Qt::Key_Down, Qt::ShiftModifier);
        Key(Qt::Key_Down, Qt::ShiftModifier);
        Key(Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(Copied(), line.mid(rows[1] + 3, rows[4] - rows[1] - 3));

        Key(Qt::Key_Right);  // collapses to the selection's end
        Key(Qt::Key_Left, Qt::ShiftModifier);
        Key(Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(Copied(), line.mid(rows[4] - 2, 2));

        Key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(Copied(), line);
        Key(Qt::Key_Home, Qt::ControlModifier);
        Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Copied(), line);
    }

    void mouseSelectionCopiesTheUnbrokenText() {
        const QString text = Prose().repeated(3);
        Show(text, 270, true);
        const std::vector<qsizetype> rows = view_->rowStarts();
        QWidget* port = view_->viewport();
        const int lineHeight = view_->fontMetrics().lineSpacing();
        // From the left edge of the first row to past the end of the second.
        QTest::mousePress(port, Qt::LeftButton, {}, QPoint(1, 4 + lineHeight / 2));
        QTest::mouseMove(port, QPoint(port->width() - 1, 4 + lineHeight + lineHeight / 2));
        QTest::mouseRelease(port, Qt::LeftButton, {},
                            QPoint(port->width() - 1, 4 + lineHeight + lineHeight / 2));
        qsizetype end = rows[2];
        if (text[end - 1] == u'\n') --end;  // past a line's end is before its break
        QCOMPARE(Copied(), text.left(end));
        // A double click takes the run without white space under it.
        view_->setText(QStringLiteral("1700000000 12345 QUJD+/=="));
        QTest::mouseDClick(port, Qt::LeftButton, {}, QPoint(4 + 2, 4 + lineHeight / 2));
        QCOMPARE(Copied(), QStringLiteral("1700000000"));
    }

    void focusAndSelectAllSelectsEverything() {
        Show(Base64Line(1000), 270, true);
        view_->clearFocus();
        kdlg::FocusAndSelectAll(view_);
        QVERIFY(view_->hasFocus());
        QCOMPARE(view_->selectedText(), view_->text());
        QCOMPARE(kdlg::ControlText(view_), view_->text());
    }

    void scrollingReachesTheLastRow() {
        // Long enough that the layout finishes from the event loop after setText returns.
        Show(Base64Line(3 << 20), 270, true);
        QScrollBar* bar = view_->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() + view_->visibleRows() == qsizetype(view_->rowStarts().size()));
        bar->setValue(bar->maximum());
        QCOMPARE(view_->firstVisibleRow() + view_->visibleRows(),
                 qsizetype(view_->rowStarts().size()));

        // The wheel scrolls; Ctrl+End brings the caret's row, the last, into view.
        bar->setValue(0);
        QWheelEvent wheel(QPointF(20, 20), view_->viewport()->mapToGlobal(QPointF(20, 20)),
                          QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view_->viewport(), &wheel);
        QVERIFY(view_->firstVisibleRow() > 0);
        Key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view_->cursorPosition(), view_->text().size());
        QCOMPARE(view_->firstVisibleRow() + view_->visibleRows(),
                 qsizetype(view_->rowStarts().size()));
    }

    void editingOps() {
        Show(QStringLiteral("abc"));
        int changes = 0;
        connect(view_, &LongLineView::textChanged, this, [&] { ++changes; });
        view_->setCursorPosition(3);
        QTest::keyClicks(view_, "de");
        Key(Qt::Key_Return);
        QTest::sendKeyEvent(QTest::Click, view_, Qt::Key_unknown, QStringLiteral("中\U0001F600"),
                            Qt::NoModifier);
        QCOMPARE(view_->text(), QStringLiteral("abcde\n中\U0001F600"));
        Key(Qt::Key_Backspace);  // the whole surrogate pair
        QCOMPARE(view_->text(), QStringLiteral("abcde\n中"));
        Key(Qt::Key_Home, Qt::ControlModifier);
        Key(Qt::Key_Delete);
        QCOMPARE(view_->text(), QStringLiteral("bcde\n中"));

        Key(Qt::Key_Right, Qt::ShiftModifier);
        Key(Qt::Key_Right, Qt::ShiftModifier);
        Key(Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(view_->text(), QStringLiteral("de\n中"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("bc"));
        Key(Qt::Key_End);
        Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(view_->text(), QStringLiteral("debc\n中"));
        Key(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(view_, "z");
        QCOMPARE(view_->text(), QStringLiteral("z"));
        QCOMPARE(changes, 9);

        for (const char* expected : {"debc\n中", "de\n中", "bcde\n中", "abcde\n中"}) {
            Key(Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(view_->text(), QString::fromUtf8(expected));
        }
        // Undo goes back to the text setText gave and no further; redo comes forward again,
        // until a new edit.
        while (view_->isUndoAvailable()) Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view_->text(), QStringLiteral("abc"));
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);  // "de" was typed: one step
        QCOMPARE(view_->text(), QStringLiteral("abcde"));
        QCOMPARE(view_->cursorPosition(), 5);
        QTest::keyClicks(view_, "!");
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(view_->text(), QStringLiteral("abcde!"));

        // End stops before a line's break, \r\n or lone \r, and typing goes in there.
        view_->setText(QStringLiteral("ab\r\ncd\ref"));
        Key(Qt::Key_End);
        QCOMPARE(view_->cursorPosition(), 2);
        Key(Qt::Key_Down);
        Key(Qt::Key_End);
        QTest::keyClicks(view_, "!");
        QCOMPARE(view_->text(), QStringLiteral("ab\r\ncd!\ref"));
    }

    void readOnlyKeepsItsText() {
        Show(QStringLiteral("fixed"), 270, true);
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        int changes = 0;
        connect(view_, &LongLineView::textChanged, this, [&] { ++changes; });
        QTest::keyClicks(view_, "typed");
        for (int key : {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete}) Key(key);
        Key(Qt::Key_V, Qt::ControlModifier);
        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(view_->text(), QStringLiteral("fixed"));
        QCOMPARE(changes, 0);

        // Enter stays in the field; Escape goes on to the window.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(view_, &enter);
        QVERIFY(enter.isAccepted());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(view_, &escape);
        QVERIFY(!escape.isAccepted());
    }
};

QTEST_MAIN(LongLineViewTest)
#include "long_line_view_test.moc"
