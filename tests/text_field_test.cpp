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
#include <memory>

#include "textfield/text_field.h"

using kdlg::TextField;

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
    std::unique_ptr<QWidget> window_;
    TextField* field_ = nullptr;
    QPlainTextEdit* reference_ = nullptr;

    void Show(const QString& text, bool readOnly = false) {
        window_ = std::make_unique<QWidget>();
        field_ = new TextField(window_.get());
        reference_ = new QPlainTextEdit(window_.get());
        reference_->setWordWrapMode(kdlg::TextLayoutEngine::kWrapMode);
        reference_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        reference_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        reference_->document()->setDocumentMargin(4);
        for (QAbstractScrollArea* w : {static_cast<QAbstractScrollArea*>(field_),
                                       static_cast<QAbstractScrollArea*>(reference_)}) {
            w->resize(300, 120);
        }
        reference_->move(0, 130);
        field_->setText(text);
        reference_->setPlainText(text);
        field_->setReadOnly(readOnly);
        reference_->setReadOnly(readOnly);
        if (readOnly) {
            reference_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                                Qt::TextSelectableByKeyboard);
        }
        window_->resize(320, 260);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void Press(const Key& k) {
        QTest::keyClick(field_, k.key, k.modifiers);
        QTest::keyClick(reference_, k.key, k.modifiers);
    }

    void CompareCarets(const QString& step) {
        const QTextCursor c = reference_->textCursor();
        const QString what = QStringLiteral("%1: field %2/%3, plain text edit %4/%5")
                                 .arg(step)
                                 .arg(field_->cursorPosition())
                                 .arg(field_->anchorPosition())
                                 .arg(c.position())
                                 .arg(c.anchor());
        QVERIFY2(field_->cursorPosition() == c.position() && field_->anchorPosition() == c.anchor(),
                 qPrintable(what));
    }

  private slots:
    void cleanup() {
        window_.reset();
        field_ = nullptr;
        reference_ = nullptr;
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
                field_->setCursorPosition(p);
                QTextCursor c = reference_->textCursor();
                c.setPosition(int(p));
                reference_->setTextCursor(c);
                const int mine = field_->cursorRect().x();
                const int theirs = reference_->cursorRect().x();
                // The row: rows with emoji are taller there, so rows are counted, not measured.
                const QTextBlock block = reference_->document()->findBlock(int(p));
                int theirRow =
                    block.layout()->lineForTextPosition(int(p) - block.position()).lineNumber();
                for (QTextBlock b = block.previous(); b.isValid(); b = b.previous()) {
                    theirRow += b.layout()->lineCount();
                }
                const qsizetype myRow = field_->layout().RowOf(p);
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
            field_->setFocus();
            for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left}) {
                const bool right = key == Qt::Key_Right;
                // Start at the visual edge the key moves away from.
                const bool rtl = text.isRightToLeft();
                QTest::keyClick(field_, right != rtl ? Qt::Key_Home : Qt::Key_End);
                QSet<qsizetype> seen{field_->cursorPosition()};
                int x = field_->cursorRect().x();
                for (int i = 0; i < text.size(); ++i) {
                    const qsizetype before = field_->cursorPosition();
                    QTest::keyClick(field_, key);
                    const qsizetype now = field_->cursorPosition();
                    if (now == before) break;
                    const int nowX = field_->cursorRect().x();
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
            for (QAbstractScrollArea* w : {static_cast<QAbstractScrollArea*>(field_),
                                           static_cast<QAbstractScrollArea*>(reference_)}) {
                QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, p);
            }
            CompareCarets(QStringLiteral("click at %1,%2").arg(p.x()).arg(p.y()));
        }
        for (QAbstractScrollArea* w : {static_cast<QAbstractScrollArea*>(field_),
                                       static_cast<QAbstractScrollArea*>(reference_)}) {
            QTest::mouseDClick(w->viewport(), Qt::LeftButton, {}, QPoint(60, 12));
        }
        CompareCarets("double click");

        // Past the end of rows that wrapped after a space, a solidus or inside a run.
        Show(
            QStringLiteral("ab/cdefghijklmnopqrstuvwxyz0123456789+ABCDEFGHIJ/KLMNOPQRSTUVWXYZ"
                           "abcd/efghijklmn opqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef"
                           "ghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVW"));
        const int rowHeight = field_->layout().RowHeight();
        for (int row = 0; row < 5; ++row) {
            const QPoint p(296, 4 + row * rowHeight + rowHeight / 2);
            for (QAbstractScrollArea* w : {static_cast<QAbstractScrollArea*>(field_),
                                           static_cast<QAbstractScrollArea*>(reference_)}) {
                QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, p);
            }
            CompareCarets(QStringLiteral("click past the end of row %1").arg(row));
        }
    }

    void tripleClickSelectsTheParagraph() {
        Show(QStringLiteral("first words\nsecond paragraph here\nthird"));
        const QPoint at(30, 4 + field_->layout().RowHeight() * 3 / 2);
        QTest::mouseDClick(field_->viewport(), Qt::LeftButton, {}, at);
        QTest::mousePress(field_->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(field_->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(field_->selectedText(), QStringLiteral("second paragraph here\n"));
    }

    void dragPastTheBottomEdgeScrolls() {
        QString text;
        for (int i = 0; i < 60; ++i) text += QStringLiteral("row %1\n").arg(i);
        Show(text);
        QScrollBar* bar = field_->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        QWidget* vp = field_->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(1, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(10, vp->height() + 20),
                         vp->mapToGlobal(QPointF(10, vp->height() + 20)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        QTRY_VERIFY(bar->value() >= 3);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(10, vp->height() + 20));
        QVERIFY(field_->hasSelectedText());
        QCOMPARE(field_->anchorPosition(), 0);
    }

    // Ctrl+End and Page Up in a long text, long before the layout from the event loop gets
    // there: the caret lands where it lands in a field laid out whole, and shows, with the same
    // row on top; once the layout from the event loop gets there, the same row stays on top.
    void pagesFarPastTheLayout() {
        QString text;
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("paragraph %1, a few words to wrap at the width\n").arg(i);
        Show(text);
        auto* laidOut = new TextField(window_.get());
        laidOut->resize(field_->size());
        laidOut->move(0, 130);
        laidOut->show();  // its width now, so that no resize starts its layout again
        laidOut->setText(text);
        laidOut->layout().AllRowStarts();
        const auto topOf = [](TextField* f) { return f->layout().RowStart(f->firstVisibleRow()); };
        for (TextField* f : {field_, laidOut}) {
            f->setFocus();
            QTest::keyClick(f, Qt::Key_End, Qt::ControlModifier);
            for (int i = 0; i < 3; ++i) QTest::keyClick(f, Qt::Key_PageUp);
        }
        QVERIFY(!field_->layout().IsComplete() && laidOut->layout().IsComplete());
        QCOMPARE(field_->cursorPosition(), laidOut->cursorPosition());
        QVERIFY(field_->cursorPosition() < text.size() - 100);
        QVERIFY(field_->viewport()->rect().contains(field_->cursorRect().center()));
        const qsizetype top = topOf(field_);
        QCOMPARE(top, topOf(laidOut));

        QTRY_VERIFY(field_->layout().IsComplete());
        QCOMPARE(topOf(field_), top);
        QCOMPARE(field_->firstVisibleRow(), laidOut->firstVisibleRow());
    }

    void wheelScrolls() {
        QString text;
        for (int i = 0; i < 60; ++i) text += QStringLiteral("row %1\n").arg(i);
        Show(text);
        QWheelEvent wheel(QPointF(20, 20), field_->viewport()->mapToGlobal(QPointF(20, 20)),
                          QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(field_->viewport(), &wheel);
        QVERIFY(field_->verticalScrollBar()->value() > 0);
    }

    // Typing merges into one undo step until the caret moves, as in the plain text edit.
    void typingUndoesTogether() {
        Show(QString());
        field_->setFocus();
        QTest::keyClicks(field_, "abc");
        QTest::keyClick(field_, Qt::Key_Left);
        QTest::keyClicks(field_, "XY");
        QCOMPARE(field_->text(), "abXYc");
        field_->undo();
        QCOMPARE(field_->text(), "abc");
        field_->undo();
        QCOMPARE(field_->text(), "");
        field_->redo();
        QCOMPARE(field_->text(), "abc");
    }

    // Composing text shows at the caret without entering the text; the candidate window is told
    // where the caret is and what surrounds it; the commit is one edit.
    void inputMethodComposesAtTheCaret() {
        Show(QStringLiteral("ab\ncd"));
        field_->setFocus();
        field_->setCursorPosition(4);
        QList<QInputMethodEvent::Attribute> attributes{
            {QInputMethodEvent::Cursor, 2, 1, QVariant()}};
        QInputMethodEvent compose(QStringLiteral("zh"), attributes);
        QApplication::sendEvent(field_, &compose);
        QCOMPARE(field_->text(), "ab\ncd");
        QCOMPARE(field_->preeditText(), "zh");

        const QRect caret = field_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY(caret.isValid());
        QVERIFY(caret.top() >= field_->layout().RowHeight());  // on the second row
        QCOMPARE(field_->inputMethodQuery(Qt::ImSurroundingText).toString(), "ab\ncd");
        QCOMPARE(field_->inputMethodQuery(Qt::ImCursorPosition).toInt(), 4);
        QVERIFY(field_->inputMethodQuery(Qt::ImEnabled).toBool());

        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("中"));
        QApplication::sendEvent(field_, &commit);
        QCOMPARE(field_->text(), "ab\nc中d");
        QCOMPARE(field_->preeditText(), "");
        QCOMPARE(field_->cursorPosition(), 5);
        field_->undo();
        QCOMPARE(field_->text(), "ab\ncd");
    }

    void readOnlyFieldTakesNoInput() {
        Show(QStringLiteral("fixed"), true);
        field_->setFocus();
        QVERIFY(!field_->inputMethodQuery(Qt::ImEnabled).toBool());
        QTest::keyClicks(field_, "xyz");
        QTest::keyClick(field_, Qt::Key_Return);
        QTest::keyClick(field_, Qt::Key_Backspace);
        QGuiApplication::clipboard()->setText("pasted");
        field_->paste();
        QCOMPARE(field_->text(), "fixed");
        QTest::keyClick(field_, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(field_->selectedText(), "fixed");
    }

    // The text is kept exactly: nothing is folded or replaced on the way in or out.
    void oddCharactersStayExactly() {
        const QString odd = QStringLiteral("a\u00a0b\u2028c\u2029d\re\r\nf\u200dg\ufeffh\tI");
        Show(QString());
        QGuiApplication::clipboard()->setText(odd);
        field_->setFocus();
        QTest::keyClick(field_, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field_->text(), odd);
        field_->selectAll();
        field_->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), odd);
    }

    // Nothing on the clipboard, or no text there: a paste changes nothing.
    void pasteWithoutTextKeepsTheField() {
        Show(QStringLiteral("kept"));
        field_->setFocus();
        field_->selectAll();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(field_, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field_->text(), "kept");
        auto* image = new QMimeData;
        image->setData("image/png", QByteArray("\x89PNG", 4));
        QGuiApplication::clipboard()->setMimeData(image);
        field_->paste();
        QTest::keyClick(field_, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(field_->text(), "kept");
    }
};

QTEST_MAIN(TextFieldTest)
#include "text_field_test.moc"
