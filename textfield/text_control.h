// SPDX-License-Identifier: MIT
// What the text field does with what the user does: keys, the mouse, drags and an input method
// become edits of the text and moves of the caret and the selection. Every move is an operation
// of its own (MoveWord, PageDown ...) that the key handler only picks; tests and the accessible
// interface can call them as well. The control holds the text (its edit buffer), the text's
// layout, the composition and the marks. It draws and scrolls nothing: it asks the widget that
// shows it (a TextControlView) for its geometry, and tells it what to redraw, what to bring into
// view and what changed.
#pragma once

#include <QBasicTimer>
#include <QClipboard>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "textfield/edit_buffer.h"
#include "textfield/text_layout_engine.h"
#include "textfield/text_types.h"

class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

namespace kalvex::textfield {

// The widget that shows a control, as the control sees it. Points are in the widget's viewport.
class TextControlView {
  public:
    virtual bool HasFocus() const = 0;
    virtual int ViewHeight() const = 0;
    // Rows that fit on screen: a page; and the start of the row on top.
    virtual int VisibleRows() const = 0;
    virtual qsizetype TopPosition() const = 0;
    virtual qsizetype PositionAt(QPoint point) const = 0;
    // Where a point falls in the composition shown, 0 to its length, or -1 outside it.
    virtual qsizetype PreeditOffsetAt(QPoint point) const = 0;

    // What must be shown anew.
    virtual void Redraw() = 0;
    // The caret shows at once and starts blinking again (it moved, or the text changed).
    virtual void ShowCaret() = 0;
    virtual void EnsureVisible(qsizetype position) = 0;
    // Scrolls by rows (up if negative): a page, or a drag held past the top or bottom edge.
    virtual void ScrollRows(int rows) = 0;
    // The text was edited and its layout told: the view's anchor moves with the text. (The
    // EnsureVisible that always follows lays out the rows on screen and sets the scroll bar.)
    virtual void TextReplaced(const EditBuffer::Change& change) = 0;

    // What changed, for the widget's signals and for assistive tools.
    virtual void TextAboutToChange() = 0;
    // The text changed, and with it the caret (after TextReplaced).
    virtual void TextChanged(const EditBuffer::Change& change) = 0;
    // The text moved to a buffer with room for edits; no character changed.
    virtual void TextMoved() = 0;
    virtual void CursorPositionChanged() = 0;
    virtual void SelectionChanged() = 0;

  protected:
    ~TextControlView() = default;
};

// A QObject for its timers only.
class TextControl : public QObject {
  public:
    // Which way a move goes: a character's neighbour on screen (previous is to the left), a
    // word's in the text.
    enum class Direction { kPrevious, kNext };

    explicit TextControl(TextControlView& view);

    const EditBuffer& Buffer() const { return m_buffer; }
    EditBuffer& Buffer() { return m_buffer; }
    TextLayoutEngine& Layout() const { return m_layout; }
    const Preedit& Composition() const { return m_preedit; }
    const std::vector<MarkedRange>& Marks() const { return m_marks; }
    // True when the marks changed.
    bool SetMarks(std::vector<MarkedRange> marks);
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // New text, the caret at its start, no marks; the change to report.
    EditBuffer::Change SetText(const QString& text);
    void SetCursorPosition(qsizetype position, bool keepAnchor = false);
    void SetSelection(qsizetype anchor, qsizetype cursor);
    void SelectAll();

    // Caret moves; with keepAnchor the selection stretches from the anchor. Up, down and the
    // pages keep the column the caret left (in pixels) until another move.
    void MoveCharacter(Direction direction, bool keepAnchor);
    // Whether the caret's paragraph runs right to left (its first strong character does).
    bool InRightToLeftParagraph() const;
    void MoveWord(Direction direction, bool keepAnchor);
    void MoveToRowStart(bool keepAnchor);
    void MoveToRowEnd(bool keepAnchor);
    void MoveToTextStart(bool keepAnchor);
    void MoveToTextEnd(bool keepAnchor);
    void MoveRows(qsizetype rows, bool keepAnchor);
    void PageUp(bool keepAnchor);
    void PageDown(bool keepAnchor);

    // Edits, each doing nothing in a read-only field. Typing joins the typing before it in one
    // undo step; the rest are steps of their own.
    void Type(const QString& text);
    void InsertLineBreak();
    void DeletePrevious();  // Backspace
    void DeleteNext();      // Delete
    void DeleteWord(Direction direction);
    void InsertText(const QString& text);
    void DeleteSelection();
    void Undo();
    void Redo();
    void Copy() const;
    void Cut();
    void Paste(QClipboard::Mode mode = QClipboard::Clipboard);

    // Events; a false return leaves the event to the widget's parent. ShortcutOverride: the
    // shortcuts the window might claim that are the field's while it has the focus.
    bool TakesShortcut(const QKeyEvent* event) const;
    bool KeyPress(QKeyEvent* event);
    void MousePress(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseRelease(QMouseEvent* event);
    void MouseDoubleClick(QMouseEvent* event);
    bool InputMethod(QInputMethodEvent* event);
    // The answers about the text; geometry and the widget's state are the widget's to give.
    std::optional<QVariant> InputMethodQuery(Qt::InputMethodQuery query) const;
    void UpdateInputMethod(Qt::InputMethodQueries queries) const;

    // A long text that the user may be about to edit gets a buffer of its own with room to grow,
    // in a pass of its own: otherwise the first key after it arrived would wait for that copy.
    void MakeRoomSoon();

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    // A page up (-1) or down (1): the view by a page, the caret keeping its place on screen.
    void Page(int direction, bool keepAnchor);
    void Apply(const EditBuffer::Change& change);
    // A focused, editable field whose text needs that room: asked when the pass is planned and
    // again when it runs, as the focus or the text may have gone meanwhile.
    bool WantsRoomForEdits() const;
    void CursorMoved(qsizetype oldCursor, qsizetype oldAnchor);
    // A key move to `target`: the column kept for up and down is forgotten.
    void MoveTo(qsizetype target, bool keepAnchor);
    qsizetype VisualStep(bool left) const;
    bool MoveByKey(const QKeyEvent* event);
    bool EditByKey(const QKeyEvent* event);
    void DragTo(QPoint point);
    // Shift+click at `at` after a double click.
    void ExtendByWord(qsizetype at);
    // Drags the selection's text to wherever the user drops it: moved, or copied from a
    // read-only field.
    void DragSelectedText();
    void UpdatePrimarySelection() const;
    // Ends a composition where it stands: the input method commits it, else it is no longer shown.
    void CommitComposition();
    void MoveMarks(const EditBuffer::Change& change);

    TextControlView& m_view;
    EditBuffer m_buffer;
    mutable TextLayoutEngine m_layout;
    bool m_readOnly = false;
    bool m_committing = false;  // an input method's commit is being applied
    Preedit m_preedit;
    std::vector<MarkedRange> m_marks;

    QBasicTimer m_dragScrollTimer;
    QBasicTimer m_roomTimer;  // MakeRoomSoon's pass
    QBasicTimer m_tripleClickTimer;
    QPoint m_tripleClickPoint;
    QPoint m_lastDragPoint;
    bool m_dragging = false;
    bool m_mightDragText = false;  // pressed inside the selection, not moved yet
    QPoint m_textDragStart;
    // What a drag selects by: characters, or whole words or paragraphs after a double or triple
    // click; the unit first selected stays selected.
    enum class DragUnit { kCharacter, kWord, kParagraph } m_dragUnit = DragUnit::kCharacter;
    qsizetype m_dragOriginStart = 0;
    qsizetype m_dragOriginEnd = 0;
    qreal m_preferredX = -1;  // kept across up/down moves
};

}  // namespace kalvex::textfield
