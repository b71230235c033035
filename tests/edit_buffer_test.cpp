// SPDX-License-Identifier: MIT
// The text field's edit buffer: edits and their undo history, its bound in bytes, exactness of
// the text, and boundaries checked against Qt's own text classes.
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include "textfield/edit_buffer.h"

using kalvex::textfield::EditBuffer;
using Kind = EditBuffer::EditKind;

namespace {

// Runs a script of edits: "t:abc" types each code point, "T:abc" types it as one input method
// commit, "p:abc" pastes, "b"/"d" Backspace/Delete, "B"/"D" Ctrl+Backspace/Ctrl+Delete, "u"/"r"
// undo/redo, "g:N" moves the caret, "s:A:B" selects, "a" selects all.
void Run(EditBuffer& buffer, const QStringList& script) {
    for (const QString& op : script) {
        // Skips the letter and the colon; for operations of one letter such as "b" the result is
        // empty and goes unused.
        const QString arg = op.mid(2);
        switch (op.at(0).unicode()) {
            case 't':
                for (qsizetype i = 0; i < arg.size(); ++i) {
                    // A surrogate pair is typed as one unit of two, so the buffer is never handed
                    // half a character. With n = 2 the line after the call adds 1 to i and the
                    // loop adds the other.
                    const qsizetype n = arg.at(i).isHighSurrogate() ? 2 : 1;
                    buffer.ReplaceSelection(arg.mid(i, n), Kind::kTyping);
                    i += n - 1;
                }
                break;
            case 'T':
                // Same kind as single keys but the whole string in one call, which is how a commit
                // of several characters arrives.
                buffer.ReplaceSelection(arg, Kind::kTyping);
                break;
            case 'p':
                // kOther is what keeps a paste from joining the typing around it.
                buffer.ReplaceSelection(arg, Kind::kOther);
                break;
            case 'b':
                buffer.DeleteBackward();
                break;
            case 'd':
                buffer.DeleteForward();
                break;
            case 'B':
                buffer.DeleteWordBackward();
                break;
            case 'D':
                buffer.DeleteWordForward();
                break;
            case 'u':
                buffer.Undo();
                break;
            case 'r':
                buffer.Redo();
                break;
            case 'g':
                buffer.SetCursor(arg.toLongLong());
                break;
            case 's':
                // The first number is the anchor and the second the caret, so "s:5:0" would select
                // backward.
                buffer.SetSelection(arg.section(u':', 0, 0).toLongLong(),
                                    arg.section(u':', 1, 1).toLongLong());
                break;
            case 'a':
                buffer.SelectAll();
                break;
            default:
                // QFAIL marks the test as failed but returns from this helper only; the calling
                // test carries on with the rest of its checks.
                QFAIL(qPrintable(op));
        }
    }
}

// Gives the boundaries in ascending order, starting with 0 and ending with the length of the text:
// "ab" gives 0, 1, 2. The callers search the list by bisection, so the order matters.
std::vector<qsizetype> FinderBoundaries(const QString& text) {
    std::vector<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary() returns -1 once it is past the end, which ends the loop.
    for (qsizetype b = 0; b >= 0; b = finder.toNextBoundary()) boundaries.push_back(b);
    return boundaries;
}

// Texts whose graphemes and words the buffer must find as Qt finds them.
bool IsBase64Character(QChar c) {
    // The ASCII check has to stay, because isLetterOrNumber() goes by Unicode and would accept 中
    // or é as well.
    return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'+' || c == u'/' || c == u'=');
}

// No text here contains a carriage return: QTextDocument folds CR LF into one break, and its
// positions would no longer line up with the buffer's. The flag run is a hard case because whether
// a boundary lies between two regional indicators depends on how many of them come before, counted
// from the start of the run.
QStringList MixedTexts() {
    return {
        QStringLiteral("Hello, world! foo.bar(baz) = 42; a--b it's \"quoted\""),
        QStringLiteral("今天的天气很好，我们一起去公园散步吧。中文和English混在一起 x"),
        QStringLiteral("مرحبا بالعالم hello שלום עולם 123"),
        QStringLiteral("hi \U0001F468\u200D\U0001F469\u200D\U0001F467 there "
                       "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EF! "
                       "\U0001F44D\U0001F3FD \u2764\uFE0F ok"),
        QStringLiteral("ca\u0308fe\u0301 na\u0303o \u0928\u092E\u0938\u094D\u0924\u0947 "
                       "\u1100\u1161\u11A8 \uAC00\u11A8"),
        QStringLiteral("a\tb\u00A0c\u2028d  e \uFEFFf\u200Dg"),
        QStringLiteral("one two\n\nthree  \n four\n"),
        // Longer than the window: a flag run, a letter with many marks, a word of 3000.
        QString(QStringLiteral("\U0001F1EB\U0001F1F7")).repeated(700) + QStringLiteral(" x"),
        QStringLiteral("a") + QString(1500, QChar(0x0301)) + QStringLiteral("b c"),
        QStringLiteral("start ") + QString(3000, u'x') + QStringLiteral(" end"),
    };
}

}  // namespace

// Each test builds its own buffers, so no state passes from one to the next. A slot ending in
// _data supplies the rows for the slot of the same name. Expected values come either from fixed
// numbers or from Qt's QTextBoundaryFinder and QTextCursor, run over the same text.
class EditBufferTest : public QObject {
    Q_OBJECT

  private slots:
    void Edits_data();
    void Edits();
    void UndoRestoresSelection();
    void BoundInBytes();
    void LargeCyclesStayWithinBound();
    void RoomForEditsAfterALongPaste();
    void ExactText();
    void SetCursorNeverSplits();
    void GraphemesMatchBoundaryFinder();
    void WordMovesMatchTextCursor();
    void WordAtMatchesTextCursor();
    void WordAtSpecialCases_data();
    void WordAtSpecialCases();
    void ParagraphAt();
    void LongTextStaysLocal();
};

// Positions count UTF-16 code units, as QString does. undoSteps is the number of steps that can be
// undone when the script is over, which shows how the edits were grouped; steps already undone do
// not count.
void EditBufferTest::Edits_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("cursor");
    QTest::addColumn<int>("undoSteps");
    QTest::addColumn<bool>("canRedo");

    const QString e;
    QTest::newRow("typing merges")
        << e << QStringList{"t:abc"} << "abc" << qsizetype(3) << 1 << false;
    // Two letters, a commit of two and one more letter put the caret at 5, all in a single step.
    QTest::newRow("commit merges with typing")
        << e << QStringList{"t:ab", "T:中文", "t:c"} << "ab中文c" << qsizetype(5) << 1 << false;
    QTest::newRow("caret move ends the group")
        << e << QStringList{"t:ab", "g:0", "t:x"} << "xab" << qsizetype(1) << 2 << false;
    // The caret is back at 2 when c is typed, so comparing positions alone would wrongly merge it;
    // the move itself has to close the group.
    QTest::newRow("move away and back ends it too")
        << e << QStringList{"t:ab", "g:0", "g:2", "t:c"} << "abc" << qsizetype(3) << 2 << false;
    // Setting the caret to 2 when it is already there is no move, and the group stays open.
    QTest::newRow("caret set where it is keeps it")
        << e << QStringList{"t:ab", "g:2", "t:c"} << "abc" << qsizetype(3) << 1 << false;
    // Three typed characters give two steps: a line break does not let one group run on across it.
    QTest::newRow("line break ends the group")
        << e << QStringList{"t:a", "t:\n", "t:b"} << "a\nb" << qsizetype(3) << 2 << false;
    // The paste joins neither the typing before it nor the typing after it, hence three steps.
    QTest::newRow("paste is a step of its own")
        << e << QStringList{"t:a", "p:xy", "t:b"} << "axyb" << qsizetype(4) << 3 << false;
    // The h replaces the five selected characters and the i continues the same group, so a single
    // undo brings "hello" back.
    QTest::newRow("typing over a selection then on is one step")
        << "hello world" << QStringList{"s:0:5", "t:hi"} << "hi world" << qsizetype(2) << 1
        << false;
    QTest::newRow("backspace run merges")
        << "abcdef" << QStringList{"g:6", "b", "b", "b"} << "abc" << qsizetype(3) << 1 << false;
    QTest::newRow("delete run merges")
        << "abcdef" << QStringList{"g:0", "d", "d"} << "cdef" << qsizetype(0) << 1 << false;
    QTest::newRow("typing after deleting is a new step")
        << "abcdef" << QStringList{"g:6", "b", "b", "t:xy"} << "abcdxy" << qsizetype(6) << 2
        << false;
    // From "abcdef" at 3, Backspace takes c, Delete takes d and Backspace takes b, leaving "aef"
    // with the caret at 1. The deletions touch one another, so they make one step whichever
    // direction they go.
    QTest::newRow("backspace and delete at one spot merge")
        << "abcdef" << QStringList{"g:3", "b", "d", "b"} << "aef" << qsizetype(1) << 1 << false;
    // f goes first, then the selected "de", then c. The last Backspace does not join the deleted
    // selection either, which makes three steps.
    QTest::newRow("deleting a selection is a step of its own")
        << "abcdef" << QStringList{"g:6", "b", "s:3:5", "b", "b"} << "ab" << qsizetype(2) << 3
        << false;
    // The two undos go from "xab" through "ab" to nothing and the redo brings "ab" back, leaving
    // one step on each side.
    QTest::newRow("undo then redo") << e << QStringList{"t:ab", "g:0", "t:x", "u", "u", "r"} << "ab"
                                    << qsizetype(2) << 1 << true;
    QTest::newRow("new edit clears redo")
        << e << QStringList{"t:abc", "u", "t:x"} << "x" << qsizetype(1) << 1 << false;
    // Undoing the x puts the caret back at 0, where y is then typed. It is a second step beside
    // "ab" and not a continuation of it.
    QTest::newRow("undo ends the group") << e << QStringList{"t:ab", "g:0", "t:x", "u", "t:y"}
                                         << "yab" << qsizetype(1) << 2 << false;
    // The text is five units long: a, a pair for the emoji, e and a combining accent. The three
    // presses take the accent, then the e, then the pair, leaving the caret at 1.
    QTest::newRow("backspace takes one code point")
        << "a\U0001F600e\u0301" << QStringList{"g:5", "b", "b", "b"} << "a" << qsizetype(1) << 1
        << false;
    QTest::newRow("backspace takes CR LF whole")
        << "a\r\nb" << QStringList{"g:3", "b"} << "ab" << qsizetype(1) << 1 << false;
    // Each regional indicator is a surrogate pair, so one press removes two of the four units and
    // leaves half of the flag. Delete, in the next row, goes by whole graphemes instead.
    QTest::newRow("backspace splits a flag pair by code point")
        << "\U0001F1EB\U0001F1F7" << QStringList{"g:4", "b"} << "\U0001F1EB" << qsizetype(2) << 1
        << false;
    // The first press takes e with its accent, two units, and the second takes the family joined
    // by U+200D, eight units.
    QTest::newRow("delete takes a grapheme")
        << "e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467!" << QStringList{"g:0", "d", "d"}
        << "!" << qsizetype(0) << 1 << false;
    // Ctrl+Backspace at 12 removes "baz"; Ctrl+Delete at 0 removes "foo " with its blank, since it
    // deletes as far as the start of the next word.
    QTest::newRow("word deletes") << "foo bar, baz" << QStringList{"g:12", "B", "g:0", "D"}
                                  << "bar, " << qsizetype(0) << 2 << false;
    // Backspace at the start and Delete at the end change nothing and must leave no empty step
    // that an undo would appear to ignore.
    QTest::newRow("nothing to delete records nothing")
        << "ab" << QStringList{"g:0", "b", "g:2", "d"} << "ab" << qsizetype(2) << 0 << false;
}

// After each script the text and caret are as expected, the history has the expected steps,
// undoing them all gives the initial text back and redoing them all the final one.
void EditBufferTest::Edits() {
    QFETCH(QString, initial);
    QFETCH(QStringList, script);
    QFETCH(QString, text);
    QFETCH(qsizetype, cursor);
    QFETCH(int, undoSteps);
    QFETCH(bool, canRedo);

    EditBuffer buffer;
    // SetText records no step, so the count below covers the script alone.
    buffer.SetText(initial);
    Run(buffer, script);
    QCOMPARE(buffer.Text(), text);
    QCOMPARE(buffer.Cursor(), cursor);
    QCOMPARE(buffer.CanRedo(), canRedo);

    // Undoing in a copy leaves the buffer under test as the script left it.
    EditBuffer copy = buffer;
    int steps = 0;
    while (copy.CanUndo()) {
        copy.Undo();
        ++steps;
    }
    QCOMPARE(steps, undoSteps);
    // A script that ends with steps still to redo is left out, because redoing everything would go
    // beyond the expected text: "undo then redo" would end at "xab", not "ab".
    if (!canRedo) {
        QCOMPARE(copy.Text(), initial);
        while (copy.CanRedo()) copy.Redo();
        QCOMPARE(copy.Text(), text);
    }
}

void EditBufferTest::UndoRestoresSelection() {
    EditBuffer buffer;
    buffer.SetText(QStringLiteral("hello world"));
    // Selected backward, with the anchor after the caret; the undo has to bring back this
    // direction and not just the range.
    buffer.SetSelection(5, 0);
    const EditBuffer::Change pasted = buffer.ReplaceSelection(QStringLiteral("bye"));
    // A change is reported from the lower end of the selection, even though the anchor is at 5.
    QCOMPARE(pasted.position, 0);
    QCOMPARE(pasted.removed, 5);
    QCOMPARE(pasted.added, 3);
    QCOMPARE(pasted.removedText, QStringLiteral("hello"));

    const EditBuffer::Change undone = buffer.Undo();
    QCOMPARE(buffer.Text(), QStringLiteral("hello world"));
    QCOMPARE(buffer.Anchor(), 5);
    QCOMPARE(buffer.Cursor(), 0);
    // The undo reports itself as an edit in its own right: it took out the three characters of
    // "bye" and put in the five of "hello".
    QCOMPARE(undone.removed, 3);
    QCOMPARE(undone.added, 5);
    QCOMPARE(undone.removedText, QStringLiteral("bye"));

    buffer.Redo();
    QCOMPARE(buffer.Text(), QStringLiteral("bye world"));
    QCOMPARE(buffer.Cursor(), 3);
    QVERIFY(!buffer.HasSelection());

    // Setting the text replaces the whole content and drops the history in both directions, since
    // the old steps refer to positions in a text that is gone.
    const EditBuffer::Change replaced = buffer.SetText(QStringLiteral("new"));
    QCOMPARE(replaced.removedText, QStringLiteral("bye world"));
    QCOMPARE(replaced.added, 3);
    QVERIFY(!buffer.CanUndo() && !buffer.CanRedo());
}

void EditBufferTest::BoundInBytes() {
    EditBuffer buffer;
    // A character takes two bytes, so each paste of four costs 8 and the bound of 20 has room for
    // two of them.
    buffer.SetUndoLimitBytes(20);
    Run(buffer, {"p:aaaa", "p:bbbb"});
    QCOMPARE(buffer.UndoBytes(), 16);
    // Oldest first: the third paste pushes out the first.
    Run(buffer, {"p:cccc"});
    // Three pastes would need 24 bytes; without the first the total is back at 16.
    QCOMPARE(buffer.UndoBytes(), 16);
    // Both remaining steps are undone, which leaves "aaaa" in place: the step that inserted it is
    // the one pushed out.
    Run(buffer, {"u", "u"});
    QCOMPARE(buffer.Text(), QStringLiteral("aaaa"));
    QVERIFY(!buffer.CanUndo());
    QVERIFY(buffer.CanRedo());

    // A step larger than the bound is not kept and clears everything, redo included.
    Run(buffer, {"p:" + QString(11, u'x')});
    // Eleven characters need 22 bytes, more than the bound of 20. Older steps cannot be kept in
    // its place, as their positions no longer fit the text once an unrecorded edit has followed
    // them.
    QVERIFY(!buffer.CanUndo());
    QVERIFY(!buffer.CanRedo());
    QCOMPARE(buffer.UndoBytes(), 0);
    QCOMPARE(buffer.Text(), QStringLiteral("aaaa") + QString(11, u'x'));

    // Typing that outgrows the bound goes the same way; the next key starts afresh.
    Run(buffer, {"g:0", "t:0123456789x"});
    // Eleven keys merge into one group, which reaches 22 bytes with the last of them.
    QVERIFY(!buffer.CanUndo());
    Run(buffer, {"t:y"});
    // The y begins a new group of one character, 2 bytes, and does not extend the group that was
    // dropped.
    QCOMPARE(buffer.UndoBytes(), 2);

    // Lowering the bound trims what is held.
    buffer.SetUndoLimitBytes(0);
    QVERIFY(!buffer.CanUndo());
    QCOMPARE(buffer.UndoBytes(), 0);
}

// Paste 10 Mi characters, select all and delete, six times: the history never holds more than
// its bound, and what it holds still undoes exactly.
void EditBufferTest::LargeCyclesStayWithinBound() {
    EditBuffer buffer;
    const qsizetype limit = EditBuffer::kDefaultUndoLimitBytes;
    for (int cycle = 0; cycle < 6; ++cycle) {
        // Another letter in each cycle, so the text that comes back at the end shows which cycle
        // it belongs to. One string takes 20 MiB.
        QString big(qsizetype(10) << 20, QChar(u'A' + cycle));
        buffer.ReplaceSelection(big);
        QVERIFY(buffer.UndoBytes() <= limit);
        // Drops the test's own reference, leaving the characters to the buffer and its history.
        big.clear();
        buffer.SelectAll();
        buffer.DeleteForward();
        QVERIFY(buffer.UndoBytes() <= limit);
        QVERIFY(buffer.Text().isEmpty());
    }
    // Takes back the deletion of the last cycle, which returns its ten million F's. The paste
    // before it has been pushed out by then, so nothing more can be undone.
    buffer.Undo();
    QCOMPARE(buffer.Text(), QString(qsizetype(10) << 20, QChar(u'A' + 5)));
    QVERIFY(!buffer.CanUndo());
}

// A long paste leaves the text sharing its characters with its undo step, and with its sender
// while the sender keeps them. Making room gives the text a buffer of its own that edits change
// in place, and the step lets go of its reference; undo and redo still give back each text
// exactly. While the sender keeps the text, no copy is made ahead of time.
void EditBufferTest::RoomForEditsAfterALongPaste() {
    const qsizetype n = qsizetype(2) << 20;
    // QString shares its characters between copies until one of them is changed, so equal
    // constData() pointers below mean that no copy was made.
    const QString pasted(n, u'p');
    {
        EditBuffer kept;
        kept.ReplaceSelection(pasted);
        kept.MakeRoomForEdits();
        // Still the sender's characters: while this string is alive, making room leaves the
        // sharing as it is.
        QCOMPARE(kept.Text().constData(), pasted.constData());
        // This edit has to copy the characters first; written in place it would change the
        // sender's string too, which the next line checks.
        Run(kept, {"t:x"});
        QCOMPARE(pasted, QString(n, u'p'));
    }

    EditBuffer buffer;
    Run(buffer, {"t:ab"});
    buffer.SelectAll();
    // Passed as a temporary that is gone at the end of the statement, so just the text and its
    // undo step share the characters afterwards.
    buffer.ReplaceSelection(QString(n, u'p'));
    const qsizetype historyBefore = buffer.UndoBytes();
    QVERIFY(buffer.NeedsRoomForEdits());
    buffer.MakeRoomForEdits();
    QVERIFY(!buffer.NeedsRoomForEdits());
    QVERIFY(buffer.UndoBytes() < historyBefore);  // the paste is no longer held twice
    // The address of the text's own buffer after making room; the edits below must leave it the
    // same, which shows that they neither copy nor reallocate the 2 Mi characters.
    const QChar* characters = buffer.Text().constData();
    Run(buffer, {"g:5", "t:xy"});
    QCOMPARE(buffer.Text().constData(), characters);
    // Kept to compare with the text after the last redo. Taken after the address check, because
    // this copy shares the characters and a further edit would have to detach from it.
    const QString edited = buffer.Text();
    Run(buffer, {"u"});
    QCOMPARE(buffer.Text(), pasted);
    // Undoing the paste removes the long text, which the step then has to hold again in order to
    // redo it. Steps waiting to be redone count in UndoBytes() too.
    Run(buffer, {"u"});
    QCOMPARE(buffer.Text(), QStringLiteral("ab"));
    // The paste taken back counts again, beside the two characters typed.
    QCOMPARE(buffer.UndoBytes(), historyBefore + 2 * qsizetype(sizeof(QChar)));
    Run(buffer, {"r"});
    QCOMPARE(buffer.Text(), pasted);
    Run(buffer, {"r"});
    QCOMPARE(buffer.Text(), edited);
}

void EditBufferTest::ExactText() {
    // Characters that a text widget may normalize: no-break spaces, the line and paragraph
    // separators, a lone CR, CR LF, a zero width joiner, a byte order mark and a tab.
    // QTextDocument's plain text, for one, returns no-break spaces as ordinary ones.
    const QString odd = QStringLiteral("a\u00A0b\u2028c\u2029d\re\r\nf\u200Dg\uFEFFh\t\u00A0");
    EditBuffer buffer;
    buffer.SetText(odd);
    QCOMPARE(buffer.Text(), odd);

    // Typed one by one, pasted into the middle, selected, undone and redone: never rewritten.
    EditBuffer typed;
    Run(typed, {"t:" + odd});
    QCOMPARE(typed.Text(), odd);
    // The caret move closes the typing group, so the paste at 3 is a step of its own and the undo
    // below removes exactly that.
    Run(typed, {"g:3", "p:" + odd});
    const QString doubled = odd.left(3) + odd + odd.mid(3);
    QCOMPARE(typed.Text(), doubled);
    typed.SetSelection(3, 3 + odd.size());
    QCOMPARE(typed.SelectedText(), odd);
    Run(typed, {"u"});
    QCOMPARE(typed.Text(), odd);
    Run(typed, {"r"});
    QCOMPARE(typed.Text(), doubled);
}

void EditBufferTest::SetCursorNeverSplits() {
    EditBuffer buffer;
    // Units: a at 0, the emoji at 1 and 2, b at 3, CR at 4, LF at 5, c at 6, length 7. Positions 2
    // and 5 therefore fall inside a unit that must stay whole.
    buffer.SetText(QStringLiteral("a\U0001F600b\r\nc"));
    // The side on which a split position lands depends on where the caret comes from, so the order
    // of these calls matters.
    buffer.SetCursor(2);  // forward from 0: after the pair
    QCOMPARE(buffer.Cursor(), 3);
    buffer.SetCursor(2);  // backward from 3: before it
    QCOMPARE(buffer.Cursor(), 1);
    // The caret is at 1, so this is a forward move, and it ends after the line feed.
    buffer.SetCursor(5);
    QCOMPARE(buffer.Cursor(), 6);
    // Positions outside the text are clamped to its ends and not rejected.
    buffer.SetCursor(-4);
    QCOMPARE(buffer.Cursor(), 0);
    buffer.SetCursor(99);
    QCOMPARE(buffer.Cursor(), 7);
    // Both ends land before the unit they would split: 2 becomes 1 and 5 becomes 4.
    buffer.SetSelection(2, 5);
    QCOMPARE(buffer.Anchor(), 1);
    QCOMPARE(buffer.Cursor(), 4);
}

// From every position, forward and back, the buffer finds the boundaries QTextBoundaryFinder
// finds over the whole text, in texts longer than its window too.
void EditBufferTest::GraphemesMatchBoundaryFinder() {
    QStringList texts = MixedTexts();
    texts << QStringLiteral("x\r\ny\rz\n\n");
    for (const QString& text : texts) {
        const std::vector<qsizetype> bounds = FinderBoundaries(text);
        EditBuffer buffer;
        buffer.SetText(text);
        // Includes positions inside a surrogate pair or a grapheme, from which both searches still
        // have to find the boundary around them.
        for (qsizetype p = 0; p <= text.size(); ++p) {
            // The first boundary after p, and below it the last one before p. In "x\r\ny" the
            // boundaries are 0, 1, 3 and 4, so from 2, between CR and LF, the next is 3 and the
            // previous 1. At either end of the text the answer is that end itself.
            const auto next = std::upper_bound(bounds.begin(), bounds.end(), p);
            const qsizetype expectedNext = next == bounds.end() ? text.size() : *next;
            const auto prev = std::lower_bound(bounds.begin(), bounds.end(), p);
            const qsizetype expectedPrevious = prev == bounds.begin() ? 0 : *(prev - 1);
            const QByteArray where =
                QStringLiteral("at %1 of %2").arg(p).arg(text.left(24)).toUtf8();
            QVERIFY2(buffer.NextGrapheme(p) == expectedNext, where);
            QVERIFY2(buffer.PreviousGrapheme(p) == expectedPrevious, where);
        }
    }
}

// Word moves as a plain text document's cursor makes them, across paragraphs too.
void EditBufferTest::WordMovesMatchTextCursor() {
    for (const QString& text : MixedTexts()) {
        QTextDocument document;
        document.setPlainText(text);
        // A document counts one closing paragraph separator beyond its text. Any other difference
        // would mean that setPlainText had changed the length, and the positions compared below
        // would not match.
        QCOMPARE(document.characterCount(), text.size() + 1);
        EditBuffer buffer;
        buffer.SetText(text);
        for (qsizetype p = 0; p <= text.size(); ++p) {
            QTextCursor cursor(&document);
            cursor.setPosition(int(p));
            cursor.movePosition(QTextCursor::NextWord);
            const QByteArray where =
                QStringLiteral("at %1 of %2").arg(p).arg(text.left(24)).toUtf8();
            QVERIFY2(buffer.NextWordPosition(p) == cursor.position(), where);
            // The first move has changed the cursor, so it returns to p before the backward move
            // is measured.
            cursor.setPosition(int(p));
            cursor.movePosition(QTextCursor::PreviousWord);
            QVERIFY2(buffer.PreviousWordPosition(p) == cursor.position(), where);
        }
    }
}

// Double-click selects what QTextCursor::WordUnderCursor selects; where that is nothing, the
// grapheme under the pointer.
void EditBufferTest::WordAtMatchesTextCursor() {
    for (const QString& text : MixedTexts()) {
        QTextDocument document;
        document.setPlainText(text);
        EditBuffer buffer;
        buffer.SetText(text);
        for (qsizetype p = 0; p <= text.size(); ++p) {
            // The low half of a surrogate pair is no place a pointer can be, so the two are not
            // compared there.
            if (p > 0 && p < text.size() && text.at(p).isLowSurrogate()) continue;
            QTextCursor cursor(&document);
            cursor.setPosition(int(p));
            cursor.select(QTextCursor::WordUnderCursor);
            const auto [start, end] = buffer.WordAt(p);
            const QByteArray where = QStringLiteral("at %1 of %2: %3-%4")
                                         .arg(p)
                                         .arg(text.left(24))
                                         .arg(start)
                                         .arg(end)
                                         .toUtf8();
            // There are three outcomes: the word that Qt selects; with no word, the grapheme that
            // starts at p; and at a line break or the end of the text, where no grapheme is to be
            // taken, an empty range.
            if (cursor.hasSelection()) {
                QVERIFY2(start == cursor.selectionStart() && end == cursor.selectionEnd(), where);
            } else if (p < text.size() && text.at(p) != u'\n') {
                QVERIFY2(start == p && end == buffer.NextGrapheme(p), where);
            } else {
                QVERIFY2(start == end, where);
            }
        }
    }
}

void EditBufferTest::WordAtSpecialCases_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("base64Runs");  // the field takes Base64 runs as words
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("end");

    // The run QUJD+/ef== begins at 5 and ends at 15, with its + at 9 and its / at 10.
    const QString b64 = QStringLiteral("key: QUJD+/ef== done");
    QTest::newRow("base64 run whole")
        << b64 << true << qsizetype(6) << qsizetype(5) << qsizetype(15);
    QTest::newRow("base64 on a symbol")
        << b64 << true << qsizetype(10) << qsizetype(5) << qsizetype(15);
    // Position 15 is the blank after the run; a click there still takes the run it touches.
    QTest::newRow("base64 just after")
        << b64 << true << qsizetype(15) << qsizetype(5) << qsizetype(15);
    // The characters from 1 to 9 would all pass as Base64, but with the parenthesis in front the
    // ordinary word rule applies and gives QUJD, 1 to 5.
    QTest::newRow("punctuation before is not base64")
        << QStringLiteral("(QUJD+/ef) x") << true << qsizetype(3) << qsizetype(1) << qsizetype(5);
    // The same click as in the first row, without the run characters set: the word stops at the +,
    // so it ends at 9 and not at 15.
    QTest::newRow("base64 in a plain field")
        << b64 << false << qsizetype(6) << qsizetype(5) << qsizetype(9);
    QTest::newRow("plain word") << QStringLiteral("the quick fox") << false << qsizetype(5)
                                << qsizetype(4) << qsizetype(9);
    QTest::newRow("space takes the word before")
        << QStringLiteral("the quick fox") << false << qsizetype(3) << qsizetype(0) << qsizetype(3);
    QTest::newRow("empty text") << QString() << true << qsizetype(0) << qsizetype(0)
                                << qsizetype(0);
    // Position 2 is an empty paragraph between two breaks. The range is empty there, so neither
    // break gets selected.
    QTest::newRow("empty paragraph")
        << QStringLiteral("a\n\nb") << true << qsizetype(2) << qsizetype(2) << qsizetype(2);
    // The thumb and its skin tone are one grapheme made of two surrogate pairs, hence the end at
    // 4.
    QTest::newRow("emoji with no word") << QStringLiteral("\U0001F44D\U0001F3FD !") << true
                                        << qsizetype(0) << qsizetype(0) << qsizetype(4);
}

void EditBufferTest::WordAtSpecialCases() {
    QFETCH(QString, text);
    QFETCH(bool, base64Runs);
    QFETCH(qsizetype, position);
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, end);
    EditBuffer buffer;
    buffer.SetText(text);
    // Plain fields never set the predicate, so those rows exercise the buffer's default rule.
    if (base64Runs) buffer.SetWordRunCharacters(IsBase64Character);
    const auto word = buffer.WordAt(position);
    QCOMPARE(word.first, start);
    QCOMPARE(word.second, end);
}

void EditBufferTest::ParagraphAt() {
    // Paragraphs: "ab\n", "cd\r\n", "ef\r", "gh\u2029", "ij" (breaks at 2, 5-6, 9, 12).
    EditBuffer buffer;
    buffer.SetText(QStringLiteral("ab\ncd\r\nef\rgh\u2029ij"));
    // In each case the first number is the position asked for, the 0 beside it is unused, and the
    // second pair is the range expected. The ranges include the break that closes the paragraph,
    // and a position on a break belongs to the paragraph it closes: 5, on the CR, gives 3 to 7.
    const std::pair<qsizetype, qsizetype> cases[][2] = {
        {{0, 0}, {0, 3}},    {{2, 0}, {0, 3}},    {{3, 0}, {3, 7}},
        {{5, 0}, {3, 7}},    {{7, 0}, {7, 10}},   {{9, 0}, {7, 10}},
        {{10, 0}, {10, 13}}, {{13, 0}, {13, 15}}, {{15, 0}, {13, 15}},
    };
    for (const auto& c : cases) {
        const auto paragraph = buffer.ParagraphAt(c[0].first);
        QVERIFY2(paragraph == c[1], qPrintable(QString::number(c[0].first)));
    }
    buffer.SetText(QStringLiteral("x\n"));
    // A break at the very end opens one more paragraph, which is empty: position 2 gives 2 to 2
    // and not "x" with its break.
    QCOMPARE(buffer.ParagraphAt(2), std::make_pair(qsizetype(2), qsizetype(2)));
}

// In a text of 16 Mi characters every lookup in the middle answers as in a short text of the
// same pattern.
void EditBufferTest::LongTextStaysLocal() {
    // One repeat mixes joined emoji, a flag, a combining mark, Chinese, Arabic and a line break,
    // so each kind of boundary turns up near the middle of the long text.
    const QString pattern = QStringLiteral(
        "word \U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1EB\U0001F1F7 a\u0308b, "
        "中文 مرحبا\n");
    const qsizetype repeats = (qsizetype(16) << 20) / pattern.size();
    EditBuffer big, small;
    big.SetText(pattern.repeated(repeats));
    // Three repeats, so the middle one has a complete neighbour on both sides, as any repeat in
    // the middle of the long text has.
    small.SetText(pattern.repeated(3));
    // The start of a repeat in both texts; equal offsets from the two bases therefore see the same
    // surroundings, and the answers differ by the distance between the bases alone.
    const qsizetype bigBase = (repeats / 2) * pattern.size();
    const qsizetype smallBase = pattern.size();
    for (qsizetype o = 0; o < pattern.size(); ++o) {
        const qsizetype p = bigBase + o, q = smallBase + o;
        const qsizetype shift = bigBase - smallBase;
        QCOMPARE(big.NextGrapheme(p), small.NextGrapheme(q) + shift);
        QCOMPARE(big.PreviousGrapheme(p), small.PreviousGrapheme(q) + shift);
        QCOMPARE(big.NextWordPosition(p), small.NextWordPosition(q) + shift);
        QCOMPARE(big.PreviousWordPosition(p), small.PreviousWordPosition(q) + shift);
        const auto word = big.WordAt(p), smallWord = small.WordAt(q);
        QCOMPARE(word.first, smallWord.first + shift);
        QCOMPARE(word.second, smallWord.second + shift);
        const auto paragraph = big.ParagraphAt(p), smallParagraph = small.ParagraphAt(q);
        QCOMPARE(paragraph.first, smallParagraph.first + shift);
    }

    // One line of 16 Mi letters: the word runs to its end, the grapheme is one letter.
    EditBuffer line;
    // The opposite extreme: with no boundary for 8 Mi characters in either direction, a search
    // that stopped at the edge of its window would report a false word end.
    line.SetText(QString(qsizetype(16) << 20, u'x'));
    const qsizetype middle = line.Text().size() / 2;
    QCOMPARE(line.NextGrapheme(middle), middle + 1);
    QCOMPARE(line.NextWordPosition(middle), line.Text().size());
    QCOMPARE(line.PreviousWordPosition(middle), 0);
}

QTEST_MAIN(EditBufferTest)
#include "edit_buffer_test.moc"
