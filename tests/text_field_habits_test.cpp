// SPDX-License-Identifier: MIT
// The text field's habits, one table per habit, each row played on the field and on Qt's own
// plain text edit side by side: the same text, then the same keys, typing, clicks and input
// method events; the text, the caret and the selection must then be the plain text edit's. Where
// the plain text edit itself loses text (or rewrites line breaks), a row says what the field
// does instead.
#include <QApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "plain_text_twin.h"
#include "textfield/text_field.h"
#include "textfield/text_types.h"

using kalvex::textfield::TextField;

namespace {

enum class Act {
    kKey,          // key with modifiers
    kType,         // a key that types `text`, with modifiers
    kPreedit,      // the input method shows `text` as its composition
    kCommit,       // the input method commits `text`
    kClick,        // a click at the character position `at`, with modifiers
    kDoubleClick,  // a double click at `at`
    kTripleClick,  // a triple click at `at`
    kDrag,         // the button pressed at `at`, moved to `to` and let go there
    kUndo,
};

struct Step {
    Act act;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
    int at = 0;
    int to = 0;
};

Step Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {Act::kKey, key, modifiers, {}, 0};
}
Step Type(const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {Act::kType, Qt::Key_unknown, modifiers, text, 0};
}
Step Preedit(const QString& text) { return {Act::kPreedit, Qt::Key_unknown, {}, text, 0}; }
Step Commit(const QString& text) { return {Act::kCommit, Qt::Key_unknown, {}, text, 0}; }
Step Click(int at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {Act::kClick, Qt::Key_unknown, modifiers, {}, at};
}
Step DoubleClick(int at) { return {Act::kDoubleClick, Qt::Key_unknown, {}, {}, at}; }
Step TripleClick(int at) { return {Act::kTripleClick, Qt::Key_unknown, {}, {}, at}; }
Step Undo() { return {Act::kUndo, Qt::Key_unknown, {}, {}, 0}; }
Step Drag(int from, int to) { return {Act::kDrag, Qt::Key_unknown, {}, {}, from, to}; }

struct State {
    QString text;
    qsizetype anchor = 0;
    qsizetype cursor = 0;
};

struct Row {
    QString name;
    QString text;
    qsizetype anchor, cursor;  // the selection to start from
    std::vector<Step> steps;
    // What the field must show after the steps where the plain text edit is no measure;
    // otherwise the plain text edit's text, caret and selection.
    std::optional<State> expected = std::nullopt;
};

const QString kHebrew = QStringLiteral(
    "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd "
    "\u05d8\u05d5\u05d1 \u05de\u05d0\u05d5\u05d3");
const QString kArabic = QStringLiteral(
    "\u0645\u0631\u062d\u0628\u0627 \u0628\u0643\u0645 "
    "\u0641\u064a \u0627\u0644\u0628\u064a\u062a");

}  // namespace

class TextFieldHabitsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QWidget> m_window;
    TextField* m_field = nullptr;
    QPlainTextEdit* m_reference = nullptr;

    void Show(const QString& text) {
        m_window = std::make_unique<QWidget>();
        m_field = new TextField(m_window.get());
        m_reference = PlainTextTwin(m_window.get());
        m_field->resize(300, 120);
        m_reference->resize(300, 120);
        m_reference->move(0, 130);
        m_field->setText(text);
        m_reference->setPlainText(text);
        m_window->resize(320, 260);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void Select(qsizetype anchor, qsizetype cursor) {
        m_field->setSelection(anchor, cursor);
        QTextCursor c = m_reference->textCursor();
        c.setPosition(int(anchor));
        c.setPosition(int(cursor), QTextCursor::KeepAnchor);
        m_reference->setTextCursor(c);
    }

    // Where the plain text edit shows position `at`: the same place in both fields.
    QPoint PointOf(int at) const {
        QTextCursor c = m_reference->textCursor();
        c.setPosition(at);
        return m_reference->cursorRect(c).center();
    }

    void Play(const Step& step, QWidget* widget, QWidget* viewport) {
        switch (step.act) {
            case Act::kKey:
                QTest::keyClick(widget, step.key, step.modifiers);
                break;
            case Act::kType:
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, step.text,
                                    step.modifiers);
                break;
            case Act::kPreedit: {
                QInputMethodEvent event(
                    step.text, {{QInputMethodEvent::Cursor, int(step.text.size()), 1, {}}});
                QApplication::sendEvent(widget, &event);
                break;
            }
            case Act::kCommit: {
                QInputMethodEvent event;
                event.setCommitString(step.text);
                QApplication::sendEvent(widget, &event);
                break;
            }
            case Act::kClick:
                QTest::mouseClick(viewport, Qt::LeftButton, step.modifiers, PointOf(step.at));
                break;
            case Act::kDoubleClick:
                QTest::mouseDClick(viewport, Qt::LeftButton, {}, PointOf(step.at));
                break;
            case Act::kTripleClick:
                QTest::mouseDClick(viewport, Qt::LeftButton, {}, PointOf(step.at));
                QTest::mouseClick(viewport, Qt::LeftButton, {}, PointOf(step.at));
                break;
            case Act::kUndo:
                QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier);
                break;
            case Act::kDrag: {
                QTest::mousePress(viewport, Qt::LeftButton, {}, PointOf(step.at));
                // Past the drag distance in small moves, as a hand does.
                const QPoint from = PointOf(step.at), to = PointOf(step.to);
                for (int i = 1; i <= 4; ++i) {
                    QMouseEvent move(QEvent::MouseMove, from + (to - from) * i / 4,
                                     viewport->mapToGlobal(from + (to - from) * i / 4),
                                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(viewport, &move);
                }
                QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
                break;
            }
        }
    }

    // Each row from a fresh pair of fields; mouse steps wait out the double-click interval so
    // that a row's clicks are not read as one more click of the row before.
    void PlayRows(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            Show(row.text);
            m_field->setFocus();
            Select(row.anchor, row.cursor);
            for (const Step& step : row.steps) {
                Play(step, m_field, m_field->viewport());
                Play(step, m_reference, m_reference->viewport());
            }
            State want;
            if (row.expected) {
                want = *row.expected;
            } else {
                const QTextCursor c = m_reference->textCursor();
                want = {m_reference->toPlainText(), c.anchor(), c.position()};
            }
            const State got{m_field->text(), m_field->anchorPosition(), m_field->cursorPosition()};
            auto show = [](const State& s) {
                QString shown;
                for (const QChar c : s.text) {
                    shown += c.unicode() < 0x80 && c.isPrint()
                                 ? QString(c)
                                 : QStringLiteral("<%1>").arg(c.unicode(), 4, 16, QChar(u'0'));
                }
                return QStringLiteral("\"%1\" %2/%3").arg(shown).arg(s.anchor).arg(s.cursor);
            };
            QVERIFY2(
                got.text == want.text && got.anchor == want.anchor && got.cursor == want.cursor,
                qPrintable(QStringLiteral("%1: field %2, expected %3")
                               .arg(row.name, show(got), show(want))));
            m_window.reset();
            const bool clicks = std::any_of(row.steps.begin(), row.steps.end(), [](const Step& s) {
                return s.act != Act::kKey && s.act != Act::kType && s.act != Act::kPreedit &&
                       s.act != Act::kCommit && s.act != Act::kUndo;
            });
            if (clicks) QTest::qWait(QApplication::doubleClickInterval() + 50);
        }
    }

  private slots:
    void cleanup() {
        m_window.reset();
        m_field = nullptr;
        m_reference = nullptr;
    }

    // Format characters typed are text: ZWNJ in Persian words, ZWJ in emoji sequences, the
    // direction marks; some keyboards type them with Ctrl+Shift.
    void typedFormatCharactersAreKept() {
        std::vector<Row> rows;
        for (const char16_t c : {u'\u200C', u'\u200D', u'\u200E', u'\u200F'}) {
            const QString name = QStringLiteral("U+%1").arg(int(c), 4, 16, QChar(u'0'));
            rows.push_back({name, QStringLiteral("ab"), 1, 1, {Type(QString(QChar(c)))}});
            rows.push_back({name + QStringLiteral(" with Ctrl+Shift"),
                            QStringLiteral("ab"),
                            1,
                            1,
                            {Type(QString(QChar(c)), Qt::ControlModifier | Qt::ShiftModifier)}});
        }
        rows.push_back({"Persian with ZWNJ",
                        QString(),
                        0,
                        0,
                        {Type(QStringLiteral("\u0645\u06cc")), Type(QStringLiteral("\u200C")),
                         Type(QStringLiteral("\u062e\u0648\u0627\u0647\u0645"))}});
        PlayRows(rows);
    }

    // Delete takes one whole cluster: a Devanagari syllable as Qt shapes it, an emoji sequence,
    // a CR LF. (After Devanagari, Qt's own fields delete an emoji one UTF-16 unit at a time and
    // split a surrogate pair; the field keeps the emoji whole there.)
    void deleteTakesWholeUnits() {
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        const QString namaste = QStringLiteral("\u0928\u092e\u0938\u094d\u0924\u0947");
        const QString ka = QStringLiteral("\u0915\u094d");  // KA VIRAMA
        PlayRows({
            {"Devanagari syllable", namaste + QStringLiteral(" x"), 2, 2, {Key(Qt::Key_Delete)}},
            {"emoji sequence", family + QStringLiteral("x"), 0, 0, {Key(Qt::Key_Delete)}},
            {"emoji after Devanagari",
             namaste + family + QStringLiteral("x"),
             6,
             6,
             {Key(Qt::Key_Delete)},
             State{namaste + QStringLiteral("x"), 6, 6}},
            {"emoji after a virama",
             ka + family + QStringLiteral("x"),
             2,
             2,
             {Key(Qt::Key_Delete)},
             State{ka + QStringLiteral("x"), 2, 2}},
            {"CR LF after a virama",
             ka + QStringLiteral("\r\nx"),
             2,
             2,
             {Key(Qt::Key_Delete)},
             State{ka + QStringLiteral("x"), 2, 2}},
            {"CR LF after Devanagari",
             namaste + QStringLiteral("\r\nx"),
             6,
             6,
             {Key(Qt::Key_Delete), Key(Qt::Key_Delete)},
             State{namaste, 6, 6}},
        });
    }

    // Left or Right with a selection in a right-to-left paragraph end it at the edge Qt's
    // fields end it at.
    void arrowsCollapseRightToLeftSelections() {
        std::vector<Row> rows;
        for (const QString& text : {kHebrew, kArabic, QStringLiteral("abc ") + kHebrew}) {
            for (const auto& [anchor, cursor] : {std::pair{2, 7}, std::pair{7, 2}}) {
                rows.push_back({"Left", text, anchor, cursor, {Key(Qt::Key_Left)}});
                rows.push_back({"Right", text, anchor, cursor, {Key(Qt::Key_Right)}});
            }
        }
        PlayRows(rows);
    }

    // Ctrl+Left and Ctrl+Right in a right-to-left paragraph go as in Qt's fields.
    void wordMovesInRightToLeftParagraphs() {
        std::vector<Row> rows;
        for (const QString& text : {kHebrew, kArabic}) {
            rows.push_back(
                {"Ctrl+Left from the start",
                 text,
                 0,
                 0,
                 {Key(Qt::Key_Left, Qt::ControlModifier), Key(Qt::Key_Left, Qt::ControlModifier)}});
            rows.push_back({"Ctrl+Right from the end",
                            text,
                            text.size(),
                            text.size(),
                            {Key(Qt::Key_Right, Qt::ControlModifier),
                             Key(Qt::Key_Right, Qt::ControlModifier)}});
            rows.push_back({"Ctrl+Shift+Left from the middle",
                            text,
                            7,
                            7,
                            {Key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier)}});
            rows.push_back({"Ctrl+Shift+Right from the middle",
                            text,
                            7,
                            7,
                            {Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier)}});
        }
        PlayRows(rows);
    }

    // Shift+click after a double or a triple click stretches the selection by words or by
    // paragraphs, keeping the word or paragraph first selected.
    void shiftClickExtendsByTheUnitSelected() {
        const QString text = QStringLiteral("one two three four\nfive six seven\neight nine");
        PlayRows({
            {"word, forwards", text, 0, 0, {DoubleClick(5), Click(15, Qt::ShiftModifier)}},
            {"word, backwards", text, 0, 0, {DoubleClick(15), Click(5, Qt::ShiftModifier)}},
            {"word, next paragraph", text, 0, 0, {DoubleClick(9), Click(21, Qt::ShiftModifier)}},
            {"paragraph, forwards", text, 0, 0, {TripleClick(2), Click(36, Qt::ShiftModifier)}},
            {"paragraph, backwards", text, 0, 0, {TripleClick(37), Click(2, Qt::ShiftModifier)}},
            {"after a plain click", text, 0, 0, {Click(5), Click(15, Qt::ShiftModifier)}},
        });
    }

    // A press inside the selection takes hold of its text: a drag from there drags the text
    // (dropped nowhere, it stays as it was, selected: the drag takes the release, as on a
    // desktop; the plain text edit here, whose drag ends at once, would take it as a click), and
    // a click there without a move puts the caret where it landed. Outside the selection a drag
    // selects anew.
    void dragFromInsideTheSelection() {
        const QString text = QStringLiteral("one two three four");
        PlayRows({
            {"drag from inside", text, 4, 7, {Drag(5, 15)}, State{text, 4, 7}},
            {"drag from inside, backwards selection", text, 7, 4, {Drag(6, 1)}, State{text, 7, 4}},
            {"click inside", text, 4, 7, {Click(5)}},
            {"drag from outside", text, 4, 7, {Drag(10, 16)}},
        });
    }

    // What an input method commits is an undo step of its own, apart from the typing around it;
    // a composition over a selection replaces it as in Qt's fields.
    void inputMethodCommitsAndSelections() {
        PlayRows({
            {"commit between typing",
             QString(),
             0,
             0,
             {Type(QStringLiteral("ab")), Commit(QStringLiteral("中文")), Type(QStringLiteral("c")),
              Undo()}},
            {"two undos",
             QString(),
             0,
             0,
             {Type(QStringLiteral("ab")), Commit(QStringLiteral("中文")), Type(QStringLiteral("c")),
              Undo(), Undo()}},
            {"two commits",
             QString(),
             0,
             0,
             {Commit(QStringLiteral("中")), Commit(QStringLiteral("文")), Undo()}},
            {"composition over a selection",
             QStringLiteral("hello world"),
             6,
             11,
             {Preedit(QStringLiteral("ni"))}},
            {"committed over a selection",
             QStringLiteral("hello world"),
             6,
             11,
             {Preedit(QStringLiteral("ni")), Commit(QStringLiteral("你"))}},
            {"and undone",
             QStringLiteral("hello world"),
             6,
             11,
             {Preedit(QStringLiteral("ni")), Commit(QStringLiteral("你")), Undo()}},
            {"backwards selection",
             QStringLiteral("hello world"),
             11,
             6,
             {Preedit(QStringLiteral("ni")), Commit(QStringLiteral("你"))}},
        });
    }

    // Backspace and Delete group into undo steps as in Qt's fields.
    void deletionsUndoAsInQt() {
        const QString text = QStringLiteral("abcdefgh ijkl");
        PlayRows({
            {"Backspaces", text, 4, 4, {Key(Qt::Key_Backspace), Key(Qt::Key_Backspace), Undo()}},
            {"Deletes", text, 4, 4, {Key(Qt::Key_Delete), Key(Qt::Key_Delete), Undo()}},
            {"Backspace then Delete",
             text,
             4,
             4,
             {Key(Qt::Key_Backspace), Key(Qt::Key_Delete), Undo()}},
            {"Delete then Backspace",
             text,
             4,
             4,
             {Key(Qt::Key_Delete), Key(Qt::Key_Backspace), Undo()}},
            {"typing then Backspace",
             text,
             4,
             4,
             {Type(QStringLiteral("x")), Type(QStringLiteral("y")), Key(Qt::Key_Backspace),
              Undo()}},
            {"Backspace then typing",
             text,
             4,
             4,
             {Key(Qt::Key_Backspace), Type(QStringLiteral("x")), Undo()}},
            {"Backspace then typing, two undos",
             text,
             4,
             4,
             {Key(Qt::Key_Backspace), Type(QStringLiteral("x")), Undo(), Undo()}},
            {"Backspace over a space",
             text,
             10,
             10,
             {Key(Qt::Key_Backspace), Key(Qt::Key_Backspace), Key(Qt::Key_Backspace), Undo()}},
        });
    }

    // An edit beside a lone CR never joins it with an LF into one CR LF, which would lose a
    // line break: that CR gets an LF of its own in the same step. (The plain text edit turns
    // every CR into a paragraph break of its own as the text comes in.)
    void loneCarriageReturnsStayLineBreaks() {
        const QString text = QStringLiteral("a\rX\nb");
        const QString kept = QStringLiteral("a\r\n\nb");
        PlayRows({
            {"Enter after a lone CR",
             QStringLiteral("a\rb"),
             2,
             2,
             {Key(Qt::Key_Return)},
             State{kept, 4, 4}},
            {"Backspace between a CR and an LF",
             text,
             3,
             3,
             {Key(Qt::Key_Backspace)},
             State{kept, 3, 3}},
            {"Delete between a CR and an LF", text, 2, 2, {Key(Qt::Key_Delete)}, State{kept, 3, 3}},
            {"a selection between them deleted",
             QStringLiteral("a\rXY\nb"),
             2,
             4,
             {Key(Qt::Key_Delete)},
             State{kept, 3, 3}},
            {"and undone", text, 3, 3, {Key(Qt::Key_Backspace), Undo()}, State{text, 3, 3}},
            {"a commit ending in a CR before an LF",
             QStringLiteral("a\nb"),
             1,
             1,
             {Commit(QStringLiteral("x\r"))},
             State{QStringLiteral("ax\r\n\nb"), 4, 4}},
            {"typing after a lone CR",
             QStringLiteral("a\rb"),
             2,
             2,
             {Type(QStringLiteral("x"))},
             State{QStringLiteral("a\rxb"), 3, 3}},
        });
    }

    // A double click takes a word, not the ideographic space beside it.
    void doubleClickStopsAtIdeographicSpaces() {
        const QString text = QStringLiteral("中文\u3000测试\u3000abc\u3000def");
        std::vector<Row> rows;
        for (int at = 0; at <= text.size(); ++at)
            rows.push_back(
                {QStringLiteral("double click at %1").arg(at), text, 0, 0, {DoubleClick(at)}});
        PlayRows(rows);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TextFieldHabitsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "text_field_habits_test.moc"
