// SPDX-License-Identifier: MIT
// The text field driven by keys, mouse and input method, side by side with Qt's own plain text
// edit given the same text, font, width and wrap rule: the caret and selection must end up in
// the same place after every step.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <functional>
#include <memory>

#include "fake_input_method.h"
#include "plain_text_twin.h"
#include "textfield/testing/text_layout_engine_probe.h"
#include "textfield/text_field.h"

using kalvex::test::FakeInputMethod;
using kalvex::textfield::TextField;
using kalvex::textfield::TextLayoutEngineProbe;

namespace {

// Left to right paragraphs with clusters of several code points, CJK and words long enough to
// wrap, but no character the plain text edit would rewrite. (Its arrows move in logical order
// inside right-to-left runs, where this field follows what shows: tested apart.)
const QString kMixed = QStringLiteral(
    "Hello world \U0001F468\u200D\U0001F469\u200D\U0001F467 e\u0301 \u4e2d\u6587\u6d4b\u8bd5 "
    "end of the first paragraph\n"
    "Second line with more words to wrap around the field width \U0001F44D\U0001F3FD here\n"
    "\n"
    "Last \U0001F1E9\U0001F1EA flag");

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

QString Describe(const Key& k) { return QKeySequence(k.modifiers | k.key).toString(); }

}  // namespace

class TextFieldTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QWidget> m_window;
    TextField* m_field = nullptr;
    QPlainTextEdit* m_reference = nullptr;

    void Show(const QString& text, bool readOnly = false) {
        m_window = std::make_unique<QWidget>();
        m_field = new TextField(m_window.get());
        m_reference = PlainTextTwin(m_window.get());
        for (QAbstractScrollArea* w : {static_cast<QAbstractScrollArea*>(m_field),
                                       static_cast<QAbstractScrollArea*>(m_reference)}) {
            w->resize(300, 120);
        }
        m_reference->move(0, 130);
        m_field->setText(text);
        m_reference->setPlainText(text);
        m_field->setReadOnly(readOnly);
        m_reference->setReadOnly(readOnly);
        if (readOnly) {
            m_reference->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                                 Qt::TextSelectableByKeyboard);
        }
        m_window->resize(320, 260);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Active, as the window a user types in (on Wayland, once the compositor says so).
        QVERIFY(QTest::qWaitFor([this] { return QApplication::activeWindow() == m_window.get(); }));
    }

    void Press(const Key& k) {
        QTest::keyClick(m_field, k.key, k.modifiers);
        QTest::keyClick(m_reference, k.key, k.modifiers);
    }

    void CompareCarets(const QString& step) {
        const QTextCursor c = m_reference->textCursor();
        const QString what = QStringLiteral("%1: field %2/%3, plain text edit %4/%5")
                                 .arg(step)
                                 .arg(m_field->cursorPosition())
                                 .arg(m_field->anchorPosition())
                                 .arg(c.position())
                                 .arg(c.anchor());
        QVERIFY2(
            m_field->cursorPosition() == c.position() && m_field->anchorPosition() == c.anchor(),
            qPrintable(what));
    }

  private slots:
    void cleanup() {
        m_window.reset();
        m_field = nullptr;
        m_reference = nullptr;
    }

    // The rows wrap where the plain text edit wraps them: a caret moved down row by row
    // lands on the same positions, and Home/End reach the same row ends.
    void keysMoveAndSelectAsThePlainTextEdit() {
        Show(kMixed);
        const Key sequence[] = {
            {Qt::Key_End},
            {Qt::Key_Home},
            {Qt::Key_Right},
            {Qt::Key_Right},
            {Qt::Key_Right},
            {Qt::Key_Right},
            {Qt::Key_Right},
            {Qt::Key_Right},
            {Qt::Key_Right},
            {Qt::Key_Right},
            {Qt::Key_Right},
            {Qt::Key_Right},
            {Qt::Key_Right},
            {Qt::Key_Left},
            {Qt::Key_Left},
            {Qt::Key_Right, Qt::ControlModifier},
            {Qt::Key_Right, Qt::ControlModifier},
            {Qt::Key_Right, Qt::ControlModifier},
            {Qt::Key_Left, Qt::ControlModifier},
            {Qt::Key_Down},
            {Qt::Key_Down},
            {Qt::Key_End},
            {Qt::Key_Up},
            {Qt::Key_Down},
            {Qt::Key_Down},
            {Qt::Key_Down},
            {Qt::Key_Home},
            {Qt::Key_Right, Qt::ShiftModifier},
            {Qt::Key_Right, Qt::ShiftModifier},
            {Qt::Key_End, Qt::ShiftModifier},
            {Qt::Key_Down, Qt::ShiftModifier},
            {Qt::Key_Left},
            {Qt::Key_End, Qt::ControlModifier},
            {Qt::Key_Left},
            {Qt::Key_Left},
            {Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier},
            {Qt::Key_PageUp},
            {Qt::Key_PageDown, Qt::ShiftModifier},
            {Qt::Key_Home, Qt::ControlModifier},
            {Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier},
        };
        CompareCarets("start");
        for (const Key& k : sequence) {
            Press(k);
            CompareCarets(Describe(k));
        }
    }

    // Every caret position shows where the plain text edit shows it: the same rows, the same
    // places on them, right-to-left paragraphs included.
    void caretsShowWhereThePlainTextEditShowsThem() {
        const QString texts[] = {
            kMixed,
            QStringLiteral(
                "\u05e9\u05dc\u05d5\u05dd abc \u05e2\u05d5\u05dc\u05dd 12 "
                "\u0645\u0631\u062d\u0628\u0627 and more words to wrap the row\n"
                "ab/cdefghijklmnopqrstuvwxyz0123456789+ABCDEFGHIJ/KLMNOPQRSTUVWXYZabcd/efg"),
        };
        for (const QString& text : texts) {
            Show(text);
            QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
            for (qsizetype p = 0; p >= 0; p = clusters.toNextBoundary()) {
                m_field->setCursorPosition(p);
                QTextCursor c = m_reference->textCursor();
                c.setPosition(int(p));
                m_reference->setTextCursor(c);
                const int mine = m_field->cursorRect().x();
                const int theirs = m_reference->cursorRect().x();
                // The row: rows with emoji are taller there, so rows are counted, not measured.
                const QTextBlock block = m_reference->document()->findBlock(int(p));
                int theirRow =
                    block.layout()->lineForTextPosition(int(p) - block.position()).lineNumber();
                for (QTextBlock b = block.previous(); b.isValid(); b = b.previous()) {
                    theirRow += b.layout()->lineCount();
                }
                const qsizetype myRow = m_field->layoutEngine().RowOf(p);
                QVERIFY2(qAbs(mine - theirs) <= 1 && myRow == theirRow,
                         qPrintable(QStringLiteral("position %1: field x %2 row %3, plain text "
                                                   "edit x %4 row %5")
                                        .arg(p)
                                        .arg(mine)
                                        .arg(myRow)
                                        .arg(theirs)
                                        .arg(theirRow)));
            }
        }
    }

    // The arrows follow what shows: in left-to-right and right-to-left paragraphs alike, each
    // press moves the caret one cluster further across the row, inside right-to-left runs too,
    // and the caret visits every cluster boundary of the row once. (Only where a right-to-left
    // run meets its neighbours may the caret jump: one position stands for both of its edges.)
    void arrowsFollowVisualOrder() {
        const QString rows[] = {
            QStringLiteral("ab \u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd cd "
                           "\u0645\u0631\u062d\u0628\u0627 e\u0301f"),
            QStringLiteral("\u05e9\u05dc\u05d5\u05dd abc \u05e2\u05d5\u05dc\u05dd 12 "
                           "\u0645\u0631\u062d\u0628\u0627 \U0001F44D\U0001F3FD"),
        };
        for (const QString& text : rows) {
            // Where the bidirectional class changes (letters of either direction, numbers,
            // neutrals), one caret position stands for two places on the row.
            auto kind = [&](qsizetype i) {
                switch (text.at(i).direction()) {
                    case QChar::DirR:
                    case QChar::DirAL:
                        return 'r';
                    case QChar::DirL:
                        return 'l';
                    case QChar::DirEN:
                    case QChar::DirAN:
                        return 'n';
                    default:
                        return 'o';
                }
            };
            auto runEdge = [&](qsizetype p) {
                return p > 0 && p < text.size() && kind(p - 1) != kind(p);
            };
            Show(text);
            m_field->setFocus();
            for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left}) {
                const bool right = key == Qt::Key_Right;
                // Start at the visual edge the key moves away from.
                const bool rtl = text.isRightToLeft();
                QTest::keyClick(m_field, right != rtl ? Qt::Key_Home : Qt::Key_End);
                QSet<qsizetype> seen{m_field->cursorPosition()};
                int x = m_field->cursorRect().x();
                for (int i = 0; i < text.size(); ++i) {
                    const qsizetype before = m_field->cursorPosition();
                    QTest::keyClick(m_field, key);
                    const qsizetype now = m_field->cursorPosition();
                    if (now == before) break;
                    const int nowX = m_field->cursorRect().x();
                    QVERIFY2((right ? nowX > x : nowX < x) || runEdge(now) || runEdge(before),
                             qPrintable(QStringLiteral("%1 press %2: %3 at x %4 -> %5 at x %6")
                                            .arg(right ? "right" : "left")
                                            .arg(i)
                                            .arg(before)
                                            .arg(x)
                                            .arg(now)
                                            .arg(nowX)));
                    x = nowX;
                    QVERIFY(!seen.contains(now));
                    seen.insert(now);
                }
                QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
                qsizetype boundaries = 1;
                while (clusters.toNextBoundary() > 0) ++boundaries;
                QCOMPARE(seen.size(), boundaries);
            }
        }
    }

    // A click lands where the plain text edit puts its caret, and a double click selects the
    // same word.
    void clicksLandAsInThePlainTextEdit() {
        Show(kMixed);
        const QPoint points[] = {{6, 8},   {60, 12}, {150, 30}, {20, 50},
                                 {280, 8}, {90, 60}, {5, 100},  {200, 100}};
        for (const QPoint p : points) {
            for (QAbstractScrollArea* w : {static_cast<QAbstractScrollArea*>(m_field),
                                           static_cast<QAbstractScrollArea*>(m_reference)}) {
                QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, p);
            }
            CompareCarets(QStringLiteral("click at %1,%2").arg(p.x()).arg(p.y()));
        }
        for (QAbstractScrollArea* w : {static_cast<QAbstractScrollArea*>(m_field),
                                       static_cast<QAbstractScrollArea*>(m_reference)}) {
            QTest::mouseDClick(w->viewport(), Qt::LeftButton, {}, QPoint(60, 12));
        }
        CompareCarets("double click");

        // Past the end of rows that wrapped after a space, a solidus or inside a run.
        Show(
            QStringLiteral("ab/cdefghijklmnopqrstuvwxyz0123456789+ABCDEFGHIJ/KLMNOPQRSTUVWXYZ"
                           "abcd/efghijklmn opqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef"
                           "ghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVW"));
        const int rowHeight = m_field->layoutEngine().RowHeight();
        for (int row = 0; row < 5; ++row) {
            const QPoint p(296, 4 + row * rowHeight + rowHeight / 2);
            for (QAbstractScrollArea* w : {static_cast<QAbstractScrollArea*>(m_field),
                                           static_cast<QAbstractScrollArea*>(m_reference)}) {
                QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, p);
            }
            CompareCarets(QStringLiteral("click past the end of row %1").arg(row));
        }
    }

    void tripleClickSelectsTheParagraph() {
        Show(QStringLiteral("first words\nsecond paragraph here\nthird"));
        const QPoint at(30, 4 + m_field->layoutEngine().RowHeight() * 3 / 2);
        QTest::mouseDClick(m_field->viewport(), Qt::LeftButton, {}, at);
        QTest::mousePress(m_field->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(m_field->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(m_field->selectedText(), QStringLiteral("second paragraph here\n"));
    }

    void dragPastTheBottomEdgeScrolls() {
        QString text;
        for (int i = 0; i < 60; ++i) text += QStringLiteral("row %1\n").arg(i);
        Show(text);
        QScrollBar* bar = m_field->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        QWidget* vp = m_field->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(1, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(10, vp->height() + 20),
                         vp->mapToGlobal(QPointF(10, vp->height() + 20)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        QTRY_VERIFY(bar->value() >= 3);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(10, vp->height() + 20));
        QVERIFY(m_field->hasSelectedText());
        QCOMPARE(m_field->anchorPosition(), 0);
    }

    // Ctrl+End and Page Up in a long text, laid out only near the view: the caret lands where it
    // lands in a field laid out whole, and shows, with the same row on top; once the rows are
    // laid out from the start, the same row stays on top.
    void pagesFarPastTheLayout() {
        QString text;
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("paragraph %1, a few words to wrap at the width\n").arg(i);
        Show(text);
        auto* laidOut = new TextField(m_window.get());
        laidOut->resize(m_field->size());
        laidOut->move(0, 130);
        laidOut->show();  // its width now, so that no resize starts its layout again
        laidOut->setText(text);
        TextLayoutEngineProbe::AllRowStarts(laidOut->layoutEngine());
        const auto topOf = [](TextField* f) {
            return f->layoutEngine().RowStart(f->firstVisibleRow());
        };
        for (TextField* f : {m_field, laidOut}) {
            f->setFocus();
            QTest::keyClick(f, Qt::Key_End, Qt::ControlModifier);
            for (int i = 0; i < 3; ++i) QTest::keyClick(f, Qt::Key_PageUp);
        }
        QVERIFY(!m_field->layoutEngine().IsComplete() && laidOut->layoutEngine().IsComplete());
        QCOMPARE(m_field->cursorPosition(), laidOut->cursorPosition());
        QVERIFY(m_field->cursorPosition() < text.size() - 100);
        QVERIFY(m_field->viewport()->rect().contains(m_field->cursorRect().center()));
        const qsizetype top = topOf(m_field);
        QCOMPARE(top, topOf(laidOut));

        // Laid out from the start (a scroll there would do it), the rows are numbered anew.
        TextLayoutEngineProbe::AllRowStarts(m_field->layoutEngine());
        QCOMPARE(topOf(m_field), top);
        QCOMPARE(m_field->firstVisibleRow(), laidOut->firstVisibleRow());
    }

    void wheelScrolls() {
        QString text;
        for (int i = 0; i < 60; ++i) text += QStringLiteral("row %1\n").arg(i);
        Show(text);
        QWheelEvent wheel(QPointF(20, 20), m_field->viewport()->mapToGlobal(QPointF(20, 20)),
                          QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_field->viewport(), &wheel);
        QVERIFY(m_field->verticalScrollBar()->value() > 0);
    }

    // Up and Down past the first and last rows, pages, and moves after Select All, from a few
    // places in a text longer than the view: the caret and selection as the plain text edit
    // leaves them, and the view on the same row.
    void verticalMovesAsThePlainTextEdit_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("keys");  // Qt::Key | modifiers
        const int shift = int(Qt::ShiftModifier);
        QTest::addRow("up on the first row") << 3 << QList<int>{Qt::Key_Up};
        QTest::addRow("shift+up on the first row") << 3 << QList<int>{Qt::Key_Up | shift};
        QTest::addRow("down on the last row") << -3 << QList<int>{Qt::Key_Down};
        QTest::addRow("shift+down on the last row") << -3 << QList<int>{Qt::Key_Down | shift};
        // In a view scrolled off the top: where the plain text edit's view reaches or leaves the
        // top, its top margin comes or goes and its caret lands a row off its place on screen,
        // where this field keeps the margin and the caret's row.
        QTest::addRow("pages up and down from the end")
            << -3 << QList<int>{Qt::Key_PageUp, Qt::Key_PageUp,         Qt::Key_PageDown,
                                Qt::Key_PageUp, Qt::Key_PageUp | shift, Qt::Key_PageDown};
        QTest::addRow("pages in the middle")
            << -40
            << QList<int>{Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_PageUp | shift,
                          Qt::Key_PageDown};
        QTest::addRow("down after select all")
            << 5 << QList<int>{Qt::Key_A | int(Qt::ControlModifier), Qt::Key_Up, Qt::Key_Up};
    }
    void verticalMovesAsThePlainTextEdit() {
        QFETCH(int, start);
        QFETCH(QList<int>, keys);
        QString text;
        for (int i = 0; i < 30; ++i) text += QStringLiteral("row %1 of the text\n").arg(i);
        text += QStringLiteral("last");
        Show(text);
        const int at = start >= 0 ? start : int(text.size()) + start + 1;
        m_field->setCursorPosition(at);
        QTextCursor c = m_reference->textCursor();
        c.setPosition(at);
        m_reference->setTextCursor(c);
        m_field->setFocus();
        // Both scrolled to show the caret at the bottom, as after typing there.
        m_field->ensureVisible(at);
        m_reference->ensureCursorVisible();
        QCOMPARE(m_field->verticalScrollBar()->value(), m_reference->verticalScrollBar()->value());
        for (int key : keys) {
            const Key k{Qt::Key(key & ~int(Qt::KeyboardModifierMask)),
                        Qt::KeyboardModifiers(key & int(Qt::KeyboardModifierMask))};
            Press(k);
            CompareCarets(Describe(k));
            QCOMPARE(m_field->verticalScrollBar()->value(),
                     m_reference->verticalScrollBar()->value());
        }
    }

    // A drag onto the row the view shows only in part selects there without scrolling: only
    // the pointer held past an edge scrolls.
    void dragOntoAPartRowDoesNotScroll() {
        QString text;
        for (int i = 0; i < 30; ++i) text += QStringLiteral("row %1\n").arg(i);
        Show(text);
        QWidget* vp = m_field->viewport();
        const int bottom = vp->height() - 2;  // in the row cut off at the bottom edge
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(10, 10));
        for (int y = 20; y <= bottom; y += 10) {
            QMouseEvent move(QEvent::MouseMove, QPointF(30, std::min(y, bottom)),
                             vp->mapToGlobal(QPointF(30, std::min(y, bottom))), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
        }
        QCOMPARE(m_field->verticalScrollBar()->value(), 0);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(30, bottom));
        QVERIFY(m_field->hasSelectedText());
    }

    // Typing merges into one undo step until the caret moves, as in the plain text edit.
    void typingUndoesTogether() {
        Show(QString());
        m_field->setFocus();
        QTest::keyClicks(m_field, "abc");
        QTest::keyClick(m_field, Qt::Key_Left);
        QTest::keyClicks(m_field, "XY");
        QCOMPARE(m_field->text(), "abXYc");
        m_field->undo();
        QCOMPARE(m_field->text(), "abc");
        m_field->undo();
        QCOMPARE(m_field->text(), "");
        m_field->redo();
        QCOMPARE(m_field->text(), "abc");
    }

    // Composing text shows at the caret without entering the text; the candidate window is told
    // where the caret is and what surrounds it; the commit is one edit.
    void inputMethodComposesAtTheCaret() {
        Show(QStringLiteral("ab\ncd"));
        m_field->setFocus();
        m_field->setCursorPosition(4);
        QList<QInputMethodEvent::Attribute> attributes{
            {QInputMethodEvent::Cursor, 2, 1, QVariant()}};
        QInputMethodEvent compose(QStringLiteral("zh"), attributes);
        QApplication::sendEvent(m_field, &compose);
        QCOMPARE(m_field->text(), "ab\ncd");
        QCOMPARE(m_field->preeditText(), "zh");

        const QRect caret = m_field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY(caret.isValid());
        QVERIFY(caret.top() >= m_field->layoutEngine().RowHeight());  // on the second row
        QCOMPARE(m_field->inputMethodQuery(Qt::ImSurroundingText).toString(), "ab\ncd");
        QCOMPARE(m_field->inputMethodQuery(Qt::ImCursorPosition).toInt(), 4);
        QVERIFY(m_field->inputMethodQuery(Qt::ImEnabled).toBool());

        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("中"));
        QApplication::sendEvent(m_field, &commit);
        QCOMPARE(m_field->text(), "ab\nc中d");
        QCOMPARE(m_field->preeditText(), "");
        QCOMPARE(m_field->cursorPosition(), 5);
        m_field->undo();
        QCOMPARE(m_field->text(), "ab\ncd");
    }

    // A press while composing ends the composition where it stands before the caret moves, as
    // in the plain text edit: the input method commits it there, once; one that ignores the
    // request keeps it, and the field stops showing it. A click on the composition itself is
    // the input method's, and the caret stays. Then a key types where the caret is.
    void pressWhileComposingCommitsInPlace() {
        FakeInputMethod* im = FakeInputMethod::Instance();
        QVERIFY(im);
        const QString text = QStringLiteral("中文你好");
        const struct {
            const char* name;
            qsizetype at;  // where the press lands: a position in the text, or in the composition
            bool inComposition;
            Qt::KeyboardModifiers modifiers;
            bool imCommits;
            QString afterPress;
            qsizetype cursor, anchor;
            QString afterKey;
        } cases[] = {
            {"before the text", 0, false, {}, true, "中文你好测试", 0, 0, "x中文你好测试"},
            {"inside the text", 2, false, {}, true, "中文你好测试", 2, 2, "中文x你好测试"},
            {"shift: selects from after the commit", 0, false, Qt::ShiftModifier, true,
             "中文你好测试", 0, 6, "x"},
            {"input method ignores the request",
             0,
             false,
             {},
             false,
             "中文你好",
             0,
             0,
             "x中文你好"},
            {"on the composition", 1, true, {}, true, "中文你好测试", 6, 6, "中文你好测试x"},
            {"past the composition's end",
             9,
             true,
             {},
             true,
             "中文你好测试",
             6,
             6,
             "中文你好测试x"},
        };
        for (const auto& c : cases) {
            Show(text);
            const QRect first = m_field->characterRect(0);
            const int end = m_field->characterRect(text.size()).left();
            // The composition, two characters as wide as the text's, starts at its end.
            const QPoint point(c.inComposition ? end + int(c.at) * first.width() + 1
                                               : m_field->characterRect(c.at).left() + 1,
                               first.center().y());
            for (QAbstractScrollArea* w : {static_cast<QAbstractScrollArea*>(m_field),
                                           static_cast<QAbstractScrollArea*>(m_reference)}) {
                w->setFocus();
                QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
                im->SetCommitsOnRequest(c.imCommits);
                im->Compose(QStringLiteral("测试"));
                QTest::mouseClick(w->viewport(), Qt::LeftButton, c.modifiers, point);
                im->reset();  // what it kept stays out of the next widget
                im->SetCommitsOnRequest(true);
            }
            const QString step = QString::fromLatin1(c.name);
            QCOMPARE(m_field->text(), c.afterPress);
            QCOMPARE(m_reference->toPlainText(), c.afterPress);
            QCOMPARE(m_field->preeditText(), "");
            QCOMPARE(m_field->cursorPosition(), c.cursor);
            QCOMPARE(m_field->anchorPosition(), c.anchor);
            CompareCarets(step);
            Press({Qt::Key_X});
            QCOMPARE(m_field->text(), c.afterKey);
            QCOMPARE(m_reference->toPlainText(), c.afterKey);
            CompareCarets(step + " then x");
        }
    }

    // Far down a long text, whatever ends a composition commits it once and lays out only the
    // rows near it: the layout from the start stays where it was, a few rows at most further.
    void endingACompositionFarDownLaysOutOnlyNearRows() {
        FakeInputMethod* im = FakeInputMethod::Instance();
        QVERIFY(im);
        QString text;
        for (int i = 0; i < 20000; ++i)
            text += QStringLiteral("行 %1，a few words to wrap 😀 at the width\n").arg(i);
        const struct {
            const char* name;
            std::function<void(QWidget*)> end;
        } ends[] = {
            {"click", [](QWidget* v) { QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(20, 10)); }},
            {"double click",
             [](QWidget* v) { QTest::mouseDClick(v, Qt::LeftButton, {}, QPoint(20, 10)); }},
            {"shift click",
             [](QWidget* v) {
                 QTest::mouseClick(v, Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 10));
             }},
            {"drag",
             [](QWidget* v) {
                 QTest::mousePress(v, Qt::LeftButton, {}, QPoint(20, 10));
                 QTest::mouseMove(v, QPoint(60, 40));
                 QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(60, 40));
             }},
            {"focus moves", [this](QWidget*) { m_reference->setFocus(); }},
        };
        Show(text);
        for (const auto& e : ends) {
            m_field->setFocus();
            QTest::keyClick(m_field, Qt::Key_End, Qt::ControlModifier);
            const qsizetype before = m_field->layoutEngine().KnownRows();
            const qsizetype size = m_field->text().size();
            im->Compose(QStringLiteral("测试"));
            e.end(m_field->viewport());
            QVERIFY2(m_field->text().size() == size + 2 && m_field->text().endsWith("测试"),
                     e.name);
            QCOMPARE(m_field->preeditText(), "");
            QVERIFY2(m_field->layoutEngine().KnownRows() < before + 100, e.name);
        }
        QVERIFY(!m_field->layoutEngine().IsComplete());
    }

    void readOnlyFieldTakesNoInput() {
        Show(QStringLiteral("fixed"), true);
        m_field->setFocus();
        QVERIFY(!m_field->inputMethodQuery(Qt::ImEnabled).toBool());
        QTest::keyClicks(m_field, "xyz");
        QTest::keyClick(m_field, Qt::Key_Return);
        QTest::keyClick(m_field, Qt::Key_Backspace);
        QGuiApplication::clipboard()->setText("pasted");
        m_field->paste();
        QCOMPARE(m_field->text(), "fixed");
        QTest::keyClick(m_field, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(m_field->selectedText(), "fixed");
    }

    // The text is kept exactly: nothing is folded or replaced on the way in or out.
    void oddCharactersStayExactly() {
        const QString odd = QStringLiteral("a\u00a0b\u2028c\u2029d\re\r\nf\u200dg\ufeffh\tI");
        Show(QString());
        QGuiApplication::clipboard()->setText(odd);
        m_field->setFocus();
        QTest::keyClick(m_field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_field->text(), odd);
        m_field->selectAll();
        m_field->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), odd);
    }

    // Nothing on the clipboard, or no text there: a paste changes nothing.
    // Readers that follow the text edit by edit rely on this: every change is announced before it
    // is made (setText apart) and reported after it, with where it was; nothing is announced for
    // a key that changes nothing.
    void editsAreAnnouncedAndReported() {
        Show(QStringLiteral("abc"));
        m_field->setFocus();
        int announced = 0;
        QString before;
        QString reported;
        connect(m_field, &TextField::textAboutToChange, m_field, [&] { ++announced; });
        connect(m_field, &TextField::contentsChange, m_field,
                [&](qsizetype position, qsizetype removed, qsizetype added) {
                    QString rebuilt = before;
                    rebuilt.replace(position, removed, m_field->text().mid(position, added));
                    reported = rebuilt;
                });
        struct Action {
            const char* name;
            std::function<void()> act;
            int announcements;  // 0: nothing changes, or setText
        };
        const Action actions[] = {
            {"type", [&] { QTest::keyClick(m_field, Qt::Key_X); }, 1},
            {"Delete at the end",
             [&] {
                 QTest::keyClick(m_field, Qt::Key_End);
                 QTest::keyClick(m_field, Qt::Key_Delete);
             },
             0},
            {"Backspace", [&] { QTest::keyClick(m_field, Qt::Key_Backspace); }, 1},
            {"undo", [&] { m_field->undo(); }, 1},
            {"redo", [&] { m_field->redo(); }, 1},
            {"redo with nothing to redo", [&] { m_field->redo(); }, 0},
            {"insert over a selection",
             [&] {
                 m_field->setSelection(1, 3);
                 m_field->insertText(QStringLiteral("中文"));
             },
             1},
            {"input method commit",
             [&] {
                 QInputMethodEvent commit;
                 commit.setCommitString(QStringLiteral("\U0001F600"));
                 QApplication::sendEvent(m_field, &commit);
             },
             1},
            {"Backspace at the start",
             [&] {
                 m_field->setCursorPosition(0);
                 QTest::keyClick(m_field, Qt::Key_Backspace);
             },
             0},
            {"setText", [&] { m_field->setText(QStringLiteral("new")); }, 0},
        };
        for (const Action& a : actions) {
            before = m_field->text();
            reported = before;
            announced = 0;
            a.act();
            QVERIFY2(announced == a.announcements, a.name);
            QVERIFY2(reported == m_field->text(), a.name);
        }
    }

    // A long text that arrives in the field gets room to grow before the first key, so that keys
    // change it in place. One that its sender still holds is not copied ahead of time (the copy
    // would be held beside the sender's even if no key came): the first key copies it, and the
    // sender's string stays as it was.
    void longTextIsEditedInPlace() {
        Show(QString());
        m_field->setFocus();
        const qsizetype n = qsizetype(1) << 20;
        m_field->setText(QString(n, u'a'));
        QVERIFY(QTest::qWaitFor([&] { return m_field->text().capacity() > n; }));
        const QChar* characters = m_field->text().constData();
        m_field->setCursorPosition(n / 2);
        QTest::keyClicks(m_field, "xyz");
        QTest::keyClick(m_field, Qt::Key_Backspace);
        QCOMPARE(m_field->text().constData(), characters);
        QCOMPARE(m_field->text().mid(n / 2 - 1, 4), "axya");

        const QString sent(n, u'b');
        m_field->setText(sent);
        QTest::qWait(20);
        QCOMPARE(m_field->text().constData(), sent.constData());
        QTest::keyClick(m_field, Qt::Key_X);
        QCOMPARE(m_field->text(), "x" + sent);
        QCOMPARE(sent, QString(n, u'b'));
    }

    void pasteWithoutTextKeepsTheField() {
        Show(QStringLiteral("kept"));
        m_field->setFocus();
        m_field->selectAll();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(m_field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_field->text(), "kept");
        auto* image = new QMimeData;
        image->setData("image/png", QByteArray("\x89PNG", 4));
        QGuiApplication::clipboard()->setMimeData(image);
        m_field->paste();
        QTest::keyClick(m_field, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(m_field->text(), "kept");
    }
};

int main(int argc, char** argv) {
    kalvex::test::UseFakeInputMethod();  // before the application object, which loads it
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TextFieldTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "text_field_test.moc"
