// SPDX-License-Identifier: MIT
#include "text_control.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTextCharFormat>
#include <algorithm>
#include <optional>

#include "heap/heap_policy.h"
#include "text_units.h"
#include "textfield/clipboard.h"

namespace kalvex::textfield {
namespace {

// A text that shrinks by this many characters (a megabyte or more) leaves enough freed memory
// to be worth giving back once the window is idle.
constexpr qsizetype kTrimAfterChars = qsizetype(512) << 10;
// How much text around the caret an input method is shown.
constexpr qsizetype kSurroundingChars = 1024;
// A paste at least this long may leave the text's buffer shared (MakeRoomSoon).
constexpr qsizetype kLongPasteChars = qsizetype(1) << 16;

using Direction = TextControl::Direction;

// The keys of each move, without and with Shift (which keeps the anchor).
struct KeyMove {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
    void (*run)(TextControl& control, bool keepAnchor);
};

const KeyMove kKeyMoves[] = {
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar,
     [](TextControl& c, bool keep) { c.MoveCharacter(Direction::kNext, keep); }},
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
     [](TextControl& c, bool keep) { c.MoveCharacter(Direction::kPrevious, keep); }},
    // In a right-to-left paragraph Ctrl+Right goes to the word before and Ctrl+Left to the
    // word after, as in Qt's fields.
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord,
     [](TextControl& c, bool keep) {
         c.MoveWord(c.InRightToLeftParagraph() ? Direction::kPrevious : Direction::kNext, keep);
     }},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord,
     [](TextControl& c, bool keep) {
         c.MoveWord(c.InRightToLeftParagraph() ? Direction::kNext : Direction::kPrevious, keep);
     }},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine,
     [](TextControl& c, bool keep) { c.MoveToRowStart(keep); }},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine,
     [](TextControl& c, bool keep) { c.MoveToRowEnd(keep); }},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument,
     [](TextControl& c, bool keep) { c.MoveToTextStart(keep); }},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument,
     [](TextControl& c, bool keep) { c.MoveToTextEnd(keep); }},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine,
     [](TextControl& c, bool keep) { c.MoveRows(1, keep); }},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine,
     [](TextControl& c, bool keep) { c.MoveRows(-1, keep); }},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage,
     [](TextControl& c, bool keep) { c.PageDown(keep); }},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage,
     [](TextControl& c, bool keep) { c.PageUp(keep); }},
};

}  // namespace

TextControl::TextControl(TextControlView& view) : m_view(view) {
    m_buffer.SetBeforeEdit([this] { m_view.TextAboutToChange(); });
    m_layout.SetText(&m_buffer.Text());
}

EditBuffer::Change TextControl::SetText(const QString& text) {
    if (m_buffer.Text().size() - text.size() >= kTrimAfterChars) heap::RequestHeapTrim();
    const EditBuffer::Change change = m_buffer.SetText(text);
    m_layout.SetText(&m_buffer.Text());
    m_marks.clear();
    m_preferredX = -1;
    return change;
}

bool TextControl::SetMarks(std::vector<MarkedRange> marks) {
    if (marks.empty() && m_marks.empty()) return false;
    m_marks = std::move(marks);
    return true;
}

// Caret and selection

void TextControl::SetCursorPosition(qsizetype position, bool keepAnchor) {
    const qsizetype oldCursor = m_buffer.Cursor();
    const qsizetype oldAnchor = m_buffer.Anchor();
    m_buffer.SetCursor(position, keepAnchor);
    CursorMoved(oldCursor, oldAnchor);
}

void TextControl::SetSelection(qsizetype anchor, qsizetype cursor) {
    const qsizetype oldCursor = m_buffer.Cursor();
    const qsizetype oldAnchor = m_buffer.Anchor();
    m_buffer.SetSelection(anchor, cursor);
    CursorMoved(oldCursor, oldAnchor);
}

void TextControl::SelectAll() {
    const qsizetype oldCursor = m_buffer.Cursor();
    const qsizetype oldAnchor = m_buffer.Anchor();
    m_buffer.SelectAll();
    m_preferredX = -1;  // Up and Down go on from the caret's new column
    // Select All leaves the view where it is, as in other text fields.
    if (oldCursor != m_buffer.Cursor() || oldAnchor != m_buffer.Anchor()) {
        UpdatePrimarySelection();
        m_view.CursorPositionChanged();
        m_view.SelectionChanged();
    }
    m_view.Redraw();
}

void TextControl::CursorMoved(qsizetype oldCursor, qsizetype oldAnchor) {
    // A drag selects without scrolling to the row under the pointer, as other text fields do:
    // the view scrolls only while the pointer is held past an edge.
    if (!m_dragging) m_view.EnsureVisible(m_buffer.Cursor());
    m_view.ShowCaret();
    if (oldCursor != m_buffer.Cursor()) m_view.CursorPositionChanged();
    const bool hadSelection = oldCursor != oldAnchor;
    if (hadSelection || m_buffer.HasSelection()) {
        if (oldCursor != m_buffer.Cursor() || oldAnchor != m_buffer.Anchor()) {
            UpdatePrimarySelection();
            m_view.SelectionChanged();
        }
    }
    UpdateInputMethod(Qt::ImQueryInput);
}

void TextControl::UpdatePrimarySelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard && clipboard->supportsSelection() && m_buffer.HasSelection()) {
        clipboard->setText(m_buffer.SelectedText(), QClipboard::Selection);
    }
}

// Moves

void TextControl::MoveTo(qsizetype target, bool keepAnchor) {
    SetCursorPosition(target, keepAnchor);
    m_preferredX = -1;
}

qsizetype TextControl::VisualStep(bool left) const {
    // The layout's visual moves can stop inside a cluster (between a letter and its combining
    // mark); the caret goes on to the cluster's edge.
    const qsizetype size = m_buffer.Text().size();
    auto boundary = [&](qsizetype p) {
        return p <= 0 || p >= size || m_buffer.PreviousGrapheme(m_buffer.NextGrapheme(p)) == p;
    };
    qsizetype position = m_buffer.Cursor();
    for (int step = 0; step < 32; ++step) {
        const qsizetype next = left ? m_layout.MoveLeft(position) : m_layout.MoveRight(position);
        if (next == position) break;
        position = next;
        if (boundary(position)) break;
    }
    return position;
}

bool TextControl::InRightToLeftParagraph() const {
    return ParagraphIsRightToLeft(m_buffer.Text(), m_buffer.Cursor());
}

void TextControl::MoveCharacter(Direction direction, bool keepAnchor) {
    const bool left = direction == Direction::kPrevious;
    // A selection collapses to its edge on the side of the move: its logical end on the left in
    // a right-to-left paragraph, as in Qt's fields.
    if (!keepAnchor && m_buffer.HasSelection()) {
        const bool toStart = left != InRightToLeftParagraph();
        MoveTo(toStart ? m_buffer.SelectionStart() : m_buffer.SelectionEnd(), false);
    } else {
        MoveTo(VisualStep(left), keepAnchor);
    }
}

void TextControl::MoveWord(Direction direction, bool keepAnchor) {
    const qsizetype cursor = m_buffer.Cursor();
    MoveTo(direction == Direction::kNext ? m_buffer.NextWordPosition(cursor)
                                         : m_buffer.PreviousWordPosition(cursor),
           keepAnchor);
}

void TextControl::MoveToRowStart(bool keepAnchor) {
    MoveTo(m_layout.VisualRowStart(m_layout.RowNear(m_buffer.Cursor())), keepAnchor);
}

void TextControl::MoveToRowEnd(bool keepAnchor) {
    MoveTo(m_layout.VisualRowEnd(m_layout.RowNear(m_buffer.Cursor())), keepAnchor);
}

void TextControl::MoveToTextStart(bool keepAnchor) { MoveTo(0, keepAnchor); }

void TextControl::MoveToTextEnd(bool keepAnchor) { MoveTo(m_buffer.Text().size(), keepAnchor); }

void TextControl::MoveRows(qsizetype rows, bool keepAnchor) {
    const qsizetype cursor = m_buffer.Cursor();
    if (m_preferredX < 0) m_preferredX = m_layout.CursorToX(m_layout.RowNear(cursor), cursor);
    const qreal keepX = m_preferredX;
    const TextLayoutEngine::RowStep step = m_layout.StepRows(cursor, rows);
    if (!step.reached && keepAnchor) {
        // Shift+Up on the first row selects to the text's start, Shift+Down on the last to its
        // end, as in other text fields; without Shift the caret stays on that row.
        MoveTo(rows < 0 ? 0 : m_buffer.Text().size(), true);
    } else {
        SetCursorPosition(m_layout.XToCursor(m_layout.RowNear(step.start), keepX), keepAnchor);
    }
    m_preferredX = keepX;
}

void TextControl::Page(int direction, bool keepAnchor) {
    // As in other text fields: the view moves a page (the row under its last whole row comes
    // on top) and the caret keeps its row on screen; where the view cannot move because the
    // text ends on screen (or starts there), the caret goes to the last (first) row.
    m_view.EnsureVisible(m_buffer.Cursor());
    const qsizetype cursor = m_buffer.Cursor();
    const int shown = m_view.VisibleRows();
    const qsizetype top = m_view.TopPosition();
    // Both on screen, so laid out and numbered alike.
    const qsizetype caretRow = m_layout.RowNear(cursor);
    const qsizetype onScreen =
        std::clamp<qsizetype>(caretRow - m_layout.RowNear(top), 0, shown - 1);
    if (m_preferredX < 0) m_preferredX = m_layout.CursorToX(caretRow, cursor);
    const qreal keepX = m_preferredX;
    qsizetype target = 0;
    if (direction > 0 && !m_layout.StepRows(top, shown).reached) {
        target = m_buffer.Text().size();
    } else if (direction < 0 && top == 0) {
        target = 0;
    } else {
        m_view.ScrollRows(direction * shown);
        target = m_layout.StepRows(m_view.TopPosition(), onScreen).start;
    }
    SetCursorPosition(m_layout.XToCursor(m_layout.RowNear(target), keepX), keepAnchor);
    m_preferredX = keepX;
}

void TextControl::PageUp(bool keepAnchor) { Page(-1, keepAnchor); }

void TextControl::PageDown(bool keepAnchor) { Page(1, keepAnchor); }

// Edits

void TextControl::Apply(const EditBuffer::Change& change) {
    // Delete at the end, Backspace at the start: nothing changed, so nothing is reported (the
    // plaintext field would encrypt again under new keys).
    if (change.IsNone()) return;
    if (change.removed - change.added >= kTrimAfterChars) heap::RequestHeapTrim();
    m_layout.TextReplaced(change.position, change.removed, change.added);
    MoveMarks(change);
    m_view.TextReplaced(change);
    m_preferredX = -1;
    m_view.EnsureVisible(m_buffer.Cursor());
    m_view.ShowCaret();
    m_view.TextChanged(change);
    UpdateInputMethod(Qt::ImQueryInput);
    // A long paste shares its characters with the undo history. Not after every key: a reader
    // that holds the text between keys lets go of it for the edit (textAboutToChange).
    if (change.added >= kLongPasteChars) MakeRoomSoon();
}

void TextControl::MoveMarks(const EditBuffer::Change& change) {
    if (m_marks.empty()) return;
    const qsizetype end = change.position + change.removed;
    // Marks wholly before the edit stay; those it touches go; the rest move with the text.
    auto first = std::lower_bound(
        m_marks.begin(), m_marks.end(), change.position,
        [](const MarkedRange& m, qsizetype at) { return m.start + m.length <= at; });
    auto last = first;
    // An insertion inside a mark (end == position) splits it: that mark goes too.
    while (last != m_marks.end() && last->start < end) ++last;
    const auto kept = m_marks.erase(first, last);
    for (auto m = kept; m != m_marks.end(); ++m) m->start += change.added - change.removed;
    m_view.Redraw();
}

void TextControl::Type(const QString& text) {
    if (m_readOnly) return;
    Apply(m_buffer.ReplaceSelection(text, EditBuffer::EditKind::kTyping));
}

void TextControl::InsertLineBreak() {
    // A plain line break, with Shift too: the field holds plain text.
    if (m_readOnly) return;
    Apply(m_buffer.ReplaceSelection(QStringLiteral("\n")));
}

void TextControl::DeletePrevious() {
    if (!m_readOnly) Apply(m_buffer.DeleteBackward());
}

void TextControl::DeleteNext() {
    if (!m_readOnly) Apply(m_buffer.DeleteForward());
}

void TextControl::DeleteWord(Direction direction) {
    if (m_readOnly) return;
    Apply(direction == Direction::kNext ? m_buffer.DeleteWordForward()
                                        : m_buffer.DeleteWordBackward());
}

void TextControl::InsertText(const QString& text) {
    if (m_readOnly) return;
    Apply(m_buffer.ReplaceSelection(text, EditBuffer::EditKind::kOther));
}

void TextControl::DeleteSelection() {
    if (m_readOnly || !m_buffer.HasSelection()) return;
    InsertText(QString());
}

void TextControl::Undo() {
    if (m_readOnly || !m_buffer.CanUndo()) return;
    Apply(m_buffer.Undo());
}

void TextControl::Redo() {
    if (m_readOnly || !m_buffer.CanRedo()) return;
    Apply(m_buffer.Redo());
}

void TextControl::Copy() const {
    if (m_buffer.HasSelection()) QGuiApplication::clipboard()->setText(m_buffer.SelectedText());
}

void TextControl::Cut() {
    if (m_readOnly || !m_buffer.HasSelection()) return;
    Copy();
    DeleteSelection();
}

void TextControl::Paste(QClipboard::Mode mode) {
    if (m_readOnly) return;
    const std::optional<QString> text = ClipboardText(mode);
    if (!text || (text->isEmpty() && !m_buffer.HasSelection())) return;
    InsertText(*text);
}

// Room for edits

bool TextControl::WantsRoomForEdits() const {
    return m_view.HasFocus() && !m_readOnly && m_buffer.NeedsRoomForEdits();
}

void TextControl::MakeRoomSoon() {
    if (!m_roomTimer.isActive() && WantsRoomForEdits()) m_roomTimer.start(0, this);
}

void TextControl::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_roomTimer.timerId()) {
        m_roomTimer.stop();
        if (WantsRoomForEdits()) {
            // Readers that let go of the text for an edit do so for this move too, and take the
            // text again from its new place; no character changes.
            m_view.TextAboutToChange();
            m_buffer.MakeRoomForEdits();
            m_view.TextMoved();
        }
    } else if (event->timerId() == m_dragScrollTimer.timerId()) {
        const int y = m_lastDragPoint.y();
        if (y < 0) m_view.ScrollRows(-1);
        if (y > m_view.ViewHeight()) m_view.ScrollRows(1);
        if (m_dragging) DragTo(m_lastDragPoint);
    } else if (event->timerId() == m_tripleClickTimer.timerId()) {
        m_tripleClickTimer.stop();
    } else {
        QObject::timerEvent(event);
    }
}

// Keys

bool TextControl::TakesShortcut(const QKeyEvent* event) const {
    using K = QKeySequence;
    return event->matches(K::SelectAll) || event->matches(K::Copy) ||
           (!m_readOnly && (event->matches(K::Paste) || event->matches(K::Cut) ||
                            event->matches(K::Undo) || event->matches(K::Redo)));
}

bool TextControl::MoveByKey(const QKeyEvent* event) {
    for (const KeyMove& move : kKeyMoves) {
        if (event->matches(move.move)) {
            move.run(*this, false);
            return true;
        }
        if (event->matches(move.select)) {
            move.run(*this, true);
            return true;
        }
    }
    return false;
}

bool TextControl::EditByKey(const QKeyEvent* event) {
    using K = QKeySequence;
    if (event->matches(K::DeleteStartOfWord)) {
        DeleteWord(Direction::kPrevious);
    } else if (event->matches(K::DeleteEndOfWord)) {
        DeleteWord(Direction::kNext);
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        DeletePrevious();
    } else if (event->matches(K::Delete)) {
        DeleteNext();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        InsertLineBreak();
    } else {
        const QString text = event->text();
        if (text.isEmpty()) return false;
        const QChar first = text.at(0);
        const Qt::KeyboardModifiers mods = event->modifiers();
        const bool command = (mods & (Qt::ControlModifier | Qt::MetaModifier)) ||
                             ((mods & Qt::AltModifier) && !(mods & Qt::GroupSwitchModifier));
        // Format characters (ZWNJ for Persian, ZWJ, the direction marks) are text, typed with
        // Ctrl+Shift on some keyboards; as are private-use characters.
        const bool format = first.category() == QChar::Other_Format;
        const bool printable =
            first.isPrint() || first.isSurrogate() || first.category() == QChar::Other_PrivateUse;
        if (!format && (command || !printable)) return false;
        Type(text);
    }
    return true;
}

bool TextControl::KeyPress(QKeyEvent* event) {
    using K = QKeySequence;
    if (event->matches(K::SelectAll)) {
        SelectAll();
    } else if (event->matches(K::Copy)) {
        Copy();
    } else if (MoveByKey(event)) {
        // moved
    } else if (m_readOnly) {
        // Enter stays in the field, doing nothing; the rest (Escape) goes on to the dialog. Tab
        // never gets here: the widget moves the focus on it (TextField::focusNextPrevChild).
        return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    } else if (event->matches(K::Cut)) {
        Cut();
    } else if (event->matches(K::Paste)) {
        Paste();
    } else if (event->matches(K::Undo)) {
        Undo();
    } else if (event->matches(K::Redo)) {
        Redo();
    } else {
        return EditByKey(event);
    }
    return true;
}

// Mouse

void TextControl::MousePress(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // A click on the composition is the input method's, told on release; the caret stays.
    if (m_view.PreeditOffsetAt(point) >= 0) return;
    // Before the caret moves, or the input method's next commit would land where the click went.
    CommitComposition();
    if (event->button() == Qt::MiddleButton) {
        // X11's primary selection, pasted where the click lands (read once: it may be long).
        if (m_readOnly) return;
        const std::optional<QString> text = ClipboardText(QClipboard::Selection);
        if (!text) return;
        SetCursorPosition(m_view.PositionAt(point));
        if (!text->isEmpty()) InsertText(*text);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    m_dragging = true;
    m_lastDragPoint = point;
    const qsizetype at = m_view.PositionAt(point);
    if (m_tripleClickTimer.isActive() &&
        (point - m_tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        m_tripleClickTimer.stop();
        const auto [start, end] = m_buffer.ParagraphAt(at);
        m_dragUnit = DragUnit::kParagraph;
        m_dragOriginStart = start;
        m_dragOriginEnd = end;
        SetSelection(start, end);
        return;
    }
    // Shift+click after a double or triple click stretches the selection by words or
    // paragraphs, keeping the one first selected, as a drag from there would.
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (shift && m_dragUnit != DragUnit::kCharacter &&
        m_buffer.SelectionStart() <= m_dragOriginStart &&
        m_buffer.SelectionEnd() >= m_dragOriginEnd) {
        if (m_dragUnit == DragUnit::kWord) {
            ExtendByWord(at);
        } else {
            DragTo(point);
        }
        return;
    }
    // A press inside the selection may start dragging its text, as in Qt's fields; let go
    // without moving, it places the caret there.
    if (!shift && m_buffer.HasSelection() && at >= m_buffer.SelectionStart() &&
        at <= m_buffer.SelectionEnd()) {
        m_dragging = false;
        m_mightDragText = true;
        m_textDragStart = point;
        return;
    }
    m_dragUnit = DragUnit::kCharacter;
    SetCursorPosition(at, shift);
    m_preferredX = -1;
}

void TextControl::DragSelectedText() {
    const qsizetype start = m_buffer.SelectionStart();
    const qsizetype end = m_buffer.SelectionEnd();
    const qsizetype size = m_buffer.Text().size();
    auto* data = new QMimeData;
    data->setText(m_buffer.SelectedText());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction done =
        drag->exec(m_readOnly ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Moved elsewhere: the text leaves this field, unless it was edited meanwhile.
    if (done == Qt::MoveAction && !m_readOnly && m_buffer.Text().size() == size &&
        m_buffer.SelectionStart() == start && m_buffer.SelectionEnd() == end)
        DeleteSelection();
}

void TextControl::ExtendByWord(qsizetype at) {
    // As Qt's fields do: inside the word first selected, that word stays; in another word the
    // selection ends at whichever of its edges is nearer on the row; on a space, nothing moves.
    if (at >= m_dragOriginStart && at <= m_dragOriginEnd) return;
    const auto [start, end] = m_buffer.WordAt(at);
    if (end <= start || m_buffer.Text().at(start).isSpace()) return;
    const qsizetype row = m_layout.RowNear(at);
    if (m_layout.RowNear(start) != row || m_layout.RowNear(end) != row) return;
    const qreal x = m_layout.CursorToX(row, at);
    const bool nearerStart =
        qAbs(x - m_layout.CursorToX(row, start)) < qAbs(m_layout.CursorToX(row, end) - x);
    const qsizetype anchor = at < m_dragOriginStart ? m_dragOriginEnd : m_dragOriginStart;
    SetSelection(anchor, nearerStart ? start : end);
}

void TextControl::MouseMove(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_mightDragText && (event->buttons() & Qt::LeftButton)) {
        if ((point - m_textDragStart).manhattanLength() > QApplication::startDragDistance()) {
            m_mightDragText = false;
            DragSelectedText();
        }
        return;
    }
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) return;
    // Past the top or bottom edge the view scrolls on while the button is held.
    if (point.y() < 0 || point.y() > m_view.ViewHeight()) {
        if (!m_dragScrollTimer.isActive()) m_dragScrollTimer.start(50, this);
    } else {
        m_dragScrollTimer.stop();
    }
    DragTo(point);
}

void TextControl::DragTo(QPoint point) {
    m_lastDragPoint = point;
    const qsizetype at = m_view.PositionAt(point);
    switch (m_dragUnit) {
        case DragUnit::kCharacter:
            SetCursorPosition(at, true);
            break;
        case DragUnit::kWord:
        case DragUnit::kParagraph: {
            const auto [start, end] =
                m_dragUnit == DragUnit::kWord ? m_buffer.WordAt(at) : m_buffer.ParagraphAt(at);
            if (at < m_dragOriginStart) {
                SetSelection(m_dragOriginEnd, start);
            } else {
                SetSelection(m_dragOriginStart, std::max(end, m_dragOriginEnd));
            }
            break;
        }
    }
}

void TextControl::MouseRelease(QMouseEvent* event) {
    if (const qsizetype offset = m_view.PreeditOffsetAt(event->position().toPoint()); offset >= 0) {
        if (QInputMethod* im = QGuiApplication::inputMethod(); im && m_view.HasFocus())
            im->invokeAction(QInputMethod::Click, int(offset));
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    m_dragging = false;
    m_dragScrollTimer.stop();
    if (m_mightDragText) {
        m_mightDragText = false;
        m_dragUnit = DragUnit::kCharacter;
        MoveTo(m_view.PositionAt(event->position().toPoint()), false);
    }
}

void TextControl::MouseDoubleClick(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    CommitComposition();
    const QPoint point = event->position().toPoint();
    const auto [start, end] = m_buffer.WordAt(m_view.PositionAt(point));
    m_dragging = true;
    m_dragUnit = DragUnit::kWord;
    m_dragOriginStart = start;
    m_dragOriginEnd = end;
    SetSelection(start, end);
    m_tripleClickPoint = point;
    m_tripleClickTimer.start(QApplication::doubleClickInterval(), this);
}

// Input method

void TextControl::UpdateInputMethod(Qt::InputMethodQueries queries) const {
    if (QInputMethod* im = QGuiApplication::inputMethod(); im && m_view.HasFocus())
        im->update(queries);
}

void TextControl::CommitComposition() {
    if (m_preedit.text.isEmpty()) return;
    // The input method commits what it shows, through InputMethod, where it is shown.
    if (QInputMethod* im = QGuiApplication::inputMethod(); im && m_view.HasFocus()) im->commit();
    if (m_preedit.text.isEmpty()) return;
    // One that keeps composing keeps its text to itself; the field stops showing it here.
    m_preedit = Preedit{};
    m_view.Redraw();
}

bool TextControl::InputMethod(QInputMethodEvent* event) {
    if (m_readOnly) return false;
    // An input method lets go of its composition only once its commit returns, and what the
    // commit sets off (the window's prompt taking the focus, or its message box) may ask it to
    // commit meanwhile: it then sends the same text again, which is already in.
    if (m_committing && !event->commitString().isEmpty()) return true;
    const bool hadPreedit = !m_preedit.text.isEmpty();
    // Input over a selection takes its place as soon as it starts, composing included, as in
    // Qt's fields: the selection goes in a step of its own.
    const bool input = !event->commitString().isEmpty() || event->replacementLength() > 0 ||
                       event->preeditString() != m_preedit.text;
    if (input && m_buffer.HasSelection()) Apply(m_buffer.ReplaceSelection({}));
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        const QScopedValueRollback committing(m_committing, true);
        const qsizetype cursor = m_buffer.Cursor();
        if (event->replacementLength() > 0 || event->replacementStart() != 0) {
            const qsizetype start = std::clamp<qsizetype>(cursor + event->replacementStart(), 0,
                                                          m_buffer.Text().size());
            const qsizetype end = std::clamp<qsizetype>(start + event->replacementLength(), start,
                                                        m_buffer.Text().size());
            m_buffer.SetSelection(start, end);
        }
        Apply(m_buffer.ReplaceSelection(event->commitString(), EditBuffer::EditKind::kComposed));
    }
    m_preedit = Preedit{};
    m_preedit.position = m_buffer.Cursor();
    m_preedit.text = event->preeditString();
    m_preedit.cursor = m_preedit.text.size();
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            m_preedit.cursor = a.length > 0 ? a.start : -1;
        } else if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = a.value.value<QTextFormat>().toCharFormat();
            if (format.isValid()) m_preedit.formats.append({a.start, a.length, format});
        } else if (a.type == QInputMethodEvent::Selection && m_preedit.text.isEmpty()) {
            const qsizetype size = m_buffer.Text().size();
            const qsizetype start = std::clamp<qsizetype>(a.start, 0, size);
            const qsizetype end = std::clamp<qsizetype>(a.start + a.length, 0, size);
            SetSelection(start, end);
        }
    }
    if (hadPreedit || !m_preedit.text.isEmpty()) {
        m_view.EnsureVisible(m_buffer.Cursor());
        m_view.Redraw();
    }
    return true;
}

std::optional<QVariant> TextControl::InputMethodQuery(Qt::InputMethodQuery query) const {
    const QString& all = m_buffer.Text();
    const qsizetype cursor = m_buffer.Cursor();
    const qsizetype anchor = m_buffer.Anchor();
    // Around the caret only: a paragraph may be megabytes long.
    const qsizetype from = std::max<qsizetype>(0, std::min(cursor, anchor) - kSurroundingChars);
    const qsizetype to = std::min(all.size(), std::max(cursor, anchor) + kSurroundingChars);
    auto local = [&](qsizetype position) { return int(position - from); };
    switch (query) {
        case Qt::ImReadOnly:
            return m_readOnly;
        case Qt::ImCursorPosition:
            return local(cursor);
        case Qt::ImAnchorPosition:
            return local(anchor);
        case Qt::ImSurroundingText:
            return all.sliced(from, to - from);
        case Qt::ImCurrentSelection:
            return m_buffer.SelectedText();
        case Qt::ImTextBeforeCursor:
            return all.sliced(from, cursor - from);
        case Qt::ImTextAfterCursor:
            return all.sliced(cursor, to - cursor);
        case Qt::ImAbsolutePosition:
            return cursor;
        case Qt::ImMaximumTextLength:
            return QVariant();
        default:
            return std::nullopt;
    }
}

}  // namespace kalvex::textfield
