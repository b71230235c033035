// SPDX-License-Identifier: MIT
// What a screen reader sees of the text field: names from the labels, role and states, the text
// interface against Qt's own reading of the same text, edits through the editable interface,
// and the events the field raises.
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <memory>
#include <vector>

#include "app/kalvex_dlg.h"
#include "res/resource.h"
#include "textfield/text_field.h"
#include "textfield/text_field_accessible.h"

using kalvex::CKalvexDlg;

using kalvex::textfield::TextField;

namespace {

// Drives a text field through Qt's accessibility interfaces and compares the answers with the
// field itself, its layout engine and Qt's stock boundary code. An update handler installed once
// at the start copies text, caret and selection events into one global list; the event test clears
// that list before an action and searches it afterwards. Each test gets a newly shown field,
// except that the names and roles are read from the fields of a whole dialog. Offsets count UTF-16
// units, and the end of a range is exclusive throughout.
struct Event {
    QAccessible::Event type = QAccessible::InvalidEvent;
    QObject* object = nullptr;
    int position = -1;  // where text changed, or the caret
    QString removed, inserted;
    int selectionStart = -1, selectionEnd = -1;
};
// Global because QAccessible takes a plain function pointer as its update handler, which cannot
// carry state of its own.
std::vector<Event> g_events;

// Copies the values out instead of keeping the pointer, because an accessibility event is normally
// a stack object of the code that raises it.
void RecordEvent(QAccessibleEvent* event) {
    Event e;
    e.type = event->type();
    e.object = event->object();
    switch (event->type()) {
        case QAccessible::TextInserted: {
            auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
            // The change position is where the text was altered; the inherited cursorPosition() is
            // the caret. Typing "d" after "abc" changes the text at 3 and leaves the caret at 4.
            e.position = inserted->changePosition();
            e.inserted = inserted->textInserted();
            break;
        }
        case QAccessible::TextRemoved: {
            auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
            e.position = removed->changePosition();
            e.removed = removed->textRemoved();
            break;
        }
        case QAccessible::TextUpdated: {
            auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
            e.position = updated->changePosition();
            e.removed = updated->textRemoved();
            e.inserted = updated->textInserted();
            break;
        }
        case QAccessible::TextCaretMoved:
            e.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
            break;
        case QAccessible::TextSelectionChanged: {
            auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
            e.position = selection->cursorPosition();
            e.selectionStart = selection->selectionStart();
            e.selectionEnd = selection->selectionEnd();
            break;
        }
        // Leaves without recording, so focus, state and name changes do not reach the list.
        default:
            return;
    }
    g_events.push_back(e);
}

// Qt's own implementation of the boundary queries, over the whole text: the reference.
class PlainText : public QAccessibleTextInterface {
  public:
    explicit PlainText(QString text) : m_text(std::move(text)) {}
    // This and characterCount() supply the content that the inherited textAtOffset,
    // textBeforeOffset and textAfterOffset work on. The overrides below them are stubs that only
    // satisfy the pure virtuals.
    QString text(int start, int end) const override { return m_text.mid(start, end - start); }
    int characterCount() const override { return int(m_text.size()); }
    void selection(int, int* s, int* e) const override { *s = *e = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int*, int*) const override { return {}; }

  private:
    QString m_text;
};

// Mixes cases where a boundary is easy to get wrong: Chinese without spaces, right-to-left words,
// joined emoji, combining marks, a line separator, CR LF and a tab. The family emoji is one
// visible character but 8 units long (three surrogate pairs and two joiners), the flag 4. The
// closing newline matters to the row count in paragraphsAndLines.
const QString kMixed = QStringLiteral(
    "The quick brown fox, it's said, jumps. 今天的天气很好，我们去公园。 "
    "مرحبا بالعالم and שלום! \U0001F468\u200D\U0001F469\u200D\U0001F467 family "
    "\U0001F1EB\U0001F1F7 flag ca\u0308fe\u0301 QUJD+/ef== end.\n"
    "Second paragraph\u2028with a line separator.\r\nThird\tone?\n");

// Null when the widget has no accessible interface or that interface offers no text, so callers
// verify the result first. Qt's cache owns the interface; it must not be deleted.
QAccessibleTextInterface* TextOf(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->textInterface() : nullptr;
}

}  // namespace

class TextFieldAccessibleTest : public QObject {
    Q_OBJECT

  private:
    // Made in init() and destroyed in cleanup(), so no text, undo history or read-only state
    // carries over to the next test.
    std::unique_ptr<TextField> m_field;

  private slots:
    void initTestCase() {
        // The offscreen platform has no assistive tool; act as one.
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        // Checked before any test runs, since Qt code commonly asks isActive() before raising an
        // update; if it were false, the event list could stay empty.
        QVERIFY(QAccessible::isActive());
        QAccessible::installUpdateHandler(RecordEvent);
    }
    void init() {
        m_field = std::make_unique<TextField>();
        // Narrow enough that the mixed sample wraps, which the row checks in paragraphsAndLines
        // depend on.
        m_field->resize(300, 200);
        m_field->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_field.get()));
        // Comes after the field is shown, so events raised while it was being set up are dropped.
        g_events.clear();
    }
    // Recorded events may still hold the destroyed field's address; the next init() empties the
    // list.
    void cleanup() { m_field.reset(); }

    void namesRolesAndStatesInTheWindow();
    void textCursorAndSelectionRoundTrip();
    void charsWordsAndSentencesAsQtReadsThem();
    void paragraphsAndLines();
    void geometry();
    void editableInterfaceEditsThroughTheField();
    void eventsOnEditsCaretAndSelection();
};

void TextFieldAccessibleTest::namesRolesAndStatesInTheWindow() {
    CKalvexDlg dlg;
    dlg.Create();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    struct Field {
        int id;
        QString name;
        bool readOnly;
    };
    // The same label occurs on two rows with opposite expectations: "明文：" names an editable field
    // once and a read-only one once. A failure message therefore carries the id, not the name.
    const Field fields[] = {
        {IDC_ENC_PLAIN, "明文：", false},    {IDC_ENC_CIPHER, "密文：", true},
        {IDC_ENC_COMBINED, "整合：", true},  {IDC_DEC_CIPHER, "密文：", false},
        {IDC_DEC_COMBINED, "整合：", false}, {IDC_DEC_PLAIN, "明文：", true},
    };
    for (const Field& f : fields) {
        QWidget* w = dlg.GetDlgItem(f.id);
        // Fails both for a missing item and for one that is some other kind of widget.
        QVERIFY(qobject_cast<TextField*>(w));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY(iface);
        const QByteArray where = QByteArray::number(f.id);
        QVERIFY2(iface->text(QAccessible::Name) == f.name, where);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        const QAccessible::State state = iface->state();
        QVERIFY2(state.readOnly == f.readOnly && state.editable == !f.readOnly, where);
        QVERIFY(state.multiLine && state.focusable && state.selectableText);
        QVERIFY(iface->textInterface());
        // A read-only field must return no editable interface at all, rather than one whose calls
        // do nothing.
        QVERIFY2((iface->editableTextInterface() != nullptr) == !f.readOnly, where);

        w->setFocus();
        // Retried because focus can arrive only after the event loop has run; state() is asked
        // anew on each attempt.
        QTRY_VERIFY(iface->state().focused);
    }
    // The nearest edit on a row takes the label: the first key, not the second.
    QCOMPARE(QAccessible::queryAccessibleInterface(dlg.GetDlgItem(IDC_ENC_KEY1))
                 ->text(QAccessible::Name),
             QStringLiteral("密钥一："));
    QCOMPARE(QAccessible::queryAccessibleInterface(dlg.GetDlgItem(IDC_DEC_KEY2))
                 ->text(QAccessible::Name),
             QStringLiteral("密钥二："));
}

void TextFieldAccessibleTest::textCursorAndSelectionRoundTrip() {
    m_field->setText(kMixed);
    QAccessibleTextInterface* text = TextOf(m_field.get());
    QVERIFY(text);
    // Both sides count UTF-16 units, so the family emoji adds 8 to each.
    QCOMPARE(text->characterCount(), kMixed.size());
    QCOMPARE(text->text(0, text->characterCount()), kMixed);
    // "quick" occupies units 4 to 8, so the exclusive end is 9.
    QCOMPARE(text->text(4, 9), QStringLiteral("quick"));
    QCOMPARE(QAccessible::queryAccessibleInterface(m_field.get())->text(QAccessible::Value),
             kMixed);

    text->setCursorPosition(10);
    QCOMPARE(m_field->cursorPosition(), 10);
    QCOMPARE(text->cursorPosition(), 10);
    // Placing the caret leaves no selection, not an empty one that still counts as 1.
    QCOMPARE(text->selectionCount(), 0);

    int start = -1, end = -1;
    text->setSelection(0, 4, 9);
    QCOMPARE(m_field->selectedText(), QStringLiteral("quick"));
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(start, 4);
    QCOMPARE(end, 9);
    text->addSelection(16, 19);  // one selection only: it replaces the first
    QCOMPARE(text->selectionCount(), 1);
    QCOMPARE(m_field->selectedText(), QStringLiteral("fox"));
    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);
    // Removing the selection keeps the caret at its end: "fox" was 16 to 19, so the caret is at
    // 19.
    QCOMPARE(text->cursorPosition(), 19);
}

// Characters, words and sentences at, before and after every offset come out as Qt's own
// implementation reads them over the whole text, in a text longer than the window too.
void TextFieldAccessibleTest::charsWordsAndSentencesAsQtReadsThem() {
    // Longer than the window, and with a word and a sentence longer than it.
    const QString longer = kMixed.repeated(12) + QStringLiteral("A ") + QString(3000, u'x') +
                           QStringLiteral(" word. ") + kMixed.repeated(4);
    for (const QString& sample : {kMixed, longer}) {
        m_field->setText(sample);
        QAccessibleTextInterface* text = TextOf(m_field.get());
        QVERIFY(text);
        PlainText reference(sample);
        // Each reference query reads the whole text, so the long sample is probed at every seventh
        // offset and the short one at every offset. A step of 7 still lands hundreds of times
        // inside the word of 3000 letters.
        const int step = sample.size() > 2000 ? 7 : 1;
        for (const auto type : {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                QAccessible::SentenceBoundary}) {
            for (int offset = 0; offset < sample.size(); offset += step) {
                // Where Qt finds no item it may still give an end; none is none here.
                const auto same = [&](const QString& got, int s, int e, const QString& expected,
                                      int rs, int re) {
                    if (rs < 0) return got.isEmpty() && s == -1 && e == -1;
                    return got == expected && s == rs && e == re;
                };
                int s = 0, e = 0, rs = 0, re = 0;
                const QByteArray where =
                    QByteArray::number(type) + " at " + QByteArray::number(offset);
                QString got = text->textAtOffset(offset, type, &s, &e);
                QString expected = reference.textAtOffset(offset, type, &rs, &re);
                QVERIFY2(same(got, s, e, expected, rs, re), "at " + where);
                // At offset 0 nothing lies before, so the reference reports a negative start and
                // the "no item" branch of the comparison applies.
                got = text->textBeforeOffset(offset, type, &s, &e);
                expected = reference.textBeforeOffset(offset, type, &rs, &re);
                QVERIFY2(same(got, s, e, expected, rs, re), "before " + where);
                got = text->textAfterOffset(offset, type, &s, &e);
                expected = reference.textAfterOffset(offset, type, &rs, &re);
                QVERIFY2(same(got, s, e, expected, rs, re), "after " + where);
            }
        }
    }
    // -1 is the end, -2 the caret.
    m_field->setText(QStringLiteral("one two"));
    QAccessibleTextInterface* text = TextOf(m_field.get());
    QVERIFY(text);
    int s = 0, e = 0;
    // The end of "one two" is offset 7, and the word before it is "two".
    QCOMPARE(text->textBeforeOffset(-1, QAccessible::WordBoundary, &s, &e), QStringLiteral("two"));
    // Puts the caret inside "one", so that -2 in the next query must resolve to that word.
    m_field->setCursorPosition(1);
    QCOMPARE(text->textAtOffset(-2, QAccessible::WordBoundary, &s, &e), QStringLiteral("one"));
}

void TextFieldAccessibleTest::paragraphsAndLines() {
    m_field->setText(kMixed);
    QAccessibleTextInterface* text = TextOf(m_field.get());
    QVERIFY(text);
    int s = 0, e = 0;
    // The newline belongs to the paragraph it ends, so the second paragraph starts one past it and
    // the first is everything to its left.
    const qsizetype second = kMixed.indexOf(u'\n') + 1;
    const qsizetype third = kMixed.indexOf(QStringLiteral("Third"));
    QCOMPARE(text->textAtOffset(5, QAccessible::ParagraphBoundary, &s, &e), kMixed.left(second));
    QCOMPARE(text->textAtOffset(int(second) + 3, QAccessible::ParagraphBoundary, &s, &e),
             kMixed.mid(second, third - second));  // U+2028 inside, CR LF at its end
    QCOMPARE(s, second);
    QCOMPARE(text->textBeforeOffset(int(third), QAccessible::ParagraphBoundary, &s, &e),
             kMixed.mid(second, third - second));
    QCOMPARE(text->textAfterOffset(5, QAccessible::ParagraphBoundary, &s, &e),
             kMixed.mid(second, third - second));
    // The newline that closes the last paragraph does not open an empty one after it: the answer
    // is an empty string with start -1.
    QCOMPARE(text->textAfterOffset(int(third), QAccessible::ParagraphBoundary, &s, &e), QString());
    QCOMPARE(s, -1);

    // Lines are the rows the field shows: walked with "after" from the start, they cover the
    // text row by row, as the layout has them, and "before" walks them back.
    kalvex::textfield::TextLayoutEngine& layout = m_field->layoutEngine();
    QVERIFY(layout.RowStart(3) > 0);  // the field is narrow enough to wrap
    int offset = 0, rows = 0;
    QString joined;
    for (;;) {
        const QString line = text->textAtOffset(offset, QAccessible::LineBoundary, &s, &e);
        // The row number counted by the walk serves as the layout's row index, so a skipped or
        // repeated row shows at once.
        QCOMPARE(s, layout.RowStart(rows));
        QCOMPARE(e, layout.RowEnd(rows));
        joined += line;
        ++rows;
        int ns = 0, ne = 0;
        const QString next = text->textAfterOffset(offset, QAccessible::LineBoundary, &ns, &ne);
        if (ns < 0) break;
        // Rows must touch: the next one starts exactly where this one ends, which also keeps the
        // walk moving forward.
        QCOMPARE(ns, e);
        int bs = 0, be = 0;
        QCOMPARE(text->textBeforeOffset(ns, QAccessible::LineBoundary, &bs, &be), line);
        offset = ns;
    }
    QCOMPARE(joined, kMixed);
    // After a final newline the layout has one more, empty row, which the walk does not report; it
    // is subtracted here.
    QCOMPARE(rows, layout.KnownRows() - (kMixed.endsWith(u'\n') ? 1 : 0));

    // A line far down a long text is read without laying out all the rows before it, and is
    // the row the field shows there.
    const QString longText = kMixed.repeated(3000);
    m_field->setText(longText);
    // Taken before the query, to measure how many rows that one query adds.
    const qsizetype known = layout.KnownRows();
    // Lands on the "h" of the final "Third\tone?\n", which is 11 units long.
    const int far = int(longText.size()) - 10;
    const QString farLine = text->textAtOffset(far, QAccessible::LineBoundary, &s, &e);
    QVERIFY(s <= far && far < e && longText.mid(s, e - s) == farLine);
    QVERIFY(layout.KnownRows() < known + 100);
    QVERIFY(!layout.IsComplete());
}

void TextFieldAccessibleTest::geometry() {
    m_field->setText(QStringLiteral("abc def"));
    QAccessibleTextInterface* text = TextOf(m_field.get());
    QVERIFY(text);
    // The interface answers in screen coordinates and the field in viewport coordinates, hence the
    // mapping in both directions below.
    const QRect second = text->characterRect(1);
    QVERIFY(second.isValid());
    QCOMPARE(second.topLeft(),
             m_field->viewport()->mapToGlobal(m_field->characterRect(1).topLeft()));
    // The expected offset comes from positionAt() and not from a literal 1, so both must round a
    // point inside a glyph the same way.
    QCOMPARE(text->offsetAtPoint(second.center()),
             m_field->positionAt(m_field->viewport()->mapFromGlobal(second.center())));
    QVERIFY(text->offsetAtPoint(m_field->mapToGlobal(QPoint(-50, -50))) == -1);
    int s = 0, e = 0;
    QVERIFY(text->attributes(2, &s, &e).contains(QStringLiteral("font-family")));
    // The text has one format throughout, so the run reported for offset 2 is all of "abc def", 0
    // to 7.
    QCOMPARE(s, 0);
    QCOMPARE(e, 7);
}

void TextFieldAccessibleTest::editableInterfaceEditsThroughTheField() {
    m_field->setText(QStringLiteral("hello world"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(m_field.get());
    QVERIFY(iface);
    QAccessibleEditableTextInterface* edit = iface->editableTextInterface();
    QVERIFY(edit);
    // The no-break space must come through unchanged and not turn into an ordinary space.
    edit->insertText(5, QStringLiteral(",\u00A0dear"));
    QCOMPARE(m_field->text(), QStringLiteral("hello,\u00A0dear world"));
    // Units 0 to 6 are "hello," and the no-break space, so the exclusive end 7 leaves "dear
    // world".
    edit->deleteText(0, 7);
    QCOMPARE(m_field->text(), QStringLiteral("dear world"));
    edit->replaceText(5, 10, QStringLiteral("\U0001F30D"));
    QCOMPARE(m_field->text(), QStringLiteral("dear \U0001F30D"));
    // Three edits, three undos: each interface call has to be a single undo step, including the
    // replacement, although it both removes and inserts.
    m_field->undo();
    m_field->undo();
    m_field->undo();
    QCOMPARE(m_field->text(), QStringLiteral("hello world"));

    // Read-only: no editable interface, and the text interface still reads.
    m_field->setReadOnly(true);
    // Asks the interface obtained before the switch, so it has to follow the field's current state
    // and not what held when it was first queried.
    QVERIFY(!iface->editableTextInterface());
    QVERIFY(iface->state().readOnly);
    QCOMPARE(iface->textInterface()->characterCount(), 11);
}

void TextFieldAccessibleTest::eventsOnEditsCaretAndSelection() {
    m_field->setText(QStringLiteral("abc"));
    m_field->setFocus();
    QTRY_VERIFY(m_field->hasFocus());
    m_field->setCursorPosition(3);
    // Drops what setting the text, taking focus and moving the caret raised, so the search below
    // sees the key press alone.
    g_events.clear();

    // Gives the first event of the type, as a pointer into the global list. Clearing the list or
    // recording another event can invalidate it, so each result is used before the next action.
    const auto find = [](QAccessible::Event type) -> const Event* {
        for (const Event& e : g_events)
            if (e.type == type) return &e;
        return nullptr;
    };

    QTest::keyClick(m_field.get(), Qt::Key_D);
    const Event* inserted = find(QAccessible::TextInserted);
    QVERIFY(inserted);
    QCOMPARE(inserted->object, m_field.get());
    QCOMPARE(inserted->position, 3);
    QCOMPARE(inserted->inserted, QStringLiteral("d"));

    g_events.clear();
    QTest::keyClick(m_field.get(), Qt::Key_Backspace);
    const Event* removed = find(QAccessible::TextRemoved);
    QVERIFY(removed);
    // The caret was at 4; the change is reported at 3, where the removed "d" began.
    QCOMPARE(removed->position, 3);
    QCOMPARE(removed->removed, QStringLiteral("d"));

    g_events.clear();
    m_field->setSelection(0, 3);
    m_field->insertText(QStringLiteral("xy"));
    const Event* updated = find(QAccessible::TextUpdated);
    const Event* replacedParts = find(QAccessible::TextRemoved);
    // Replacing a selection may be reported as one update or as separate parts. Either passes, but
    // the texts are compared only for the single update.
    QVERIFY(updated || replacedParts);
    if (updated) {
        QCOMPARE(updated->removed, QStringLiteral("abc"));
        QCOMPARE(updated->inserted, QStringLiteral("xy"));
    }

    g_events.clear();
    m_field->undo();
    const Event* undone = find(QAccessible::TextUpdated);
    QVERIFY(undone || find(QAccessible::TextInserted));
    QCOMPARE(m_field->text(), QStringLiteral("abc"));

    g_events.clear();
    QTest::keyClick(m_field.get(), Qt::Key_Home);
    const Event* caret = find(QAccessible::TextCaretMoved);
    QVERIFY(caret);
    QCOMPARE(caret->position, 0);

    g_events.clear();
    // Home left the caret at 0, so this selects 0 to 1, with the caret at the moving end, 1.
    QTest::keyClick(m_field.get(), Qt::Key_Right, Qt::ShiftModifier);
    const Event* selection = find(QAccessible::TextSelectionChanged);
    QVERIFY(selection);
    QCOMPARE(selection->selectionStart, 0);
    QCOMPARE(selection->selectionEnd, 1);
    QCOMPARE(selection->position, 1);
}

// Supplies main() with a QApplication. The test class is declared in a source file, so its moc
// output has to be included after it.
QTEST_MAIN(TextFieldAccessibleTest)
#include "text_field_accessible_test.moc"
