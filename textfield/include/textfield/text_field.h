// SPDX-License-Identifier: MIT
// The multi-line text field of the dialog layer, read-only or editable: a thin widget that paints
// what TextLayoutEngine lays out and turns keys, mouse, input method and clipboard into edits of
// an EditBuffer. It wraps at its width, scrolls vertically only, keeps Enter for itself, moves
// the focus on Tab, and gives back exactly the text written, typed or pasted.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <QMenu>
#include <QString>
#include <functional>
#include <vector>

#include "textfield/edit_buffer.h"
#include "textfield/text_layout_engine.h"

namespace kalvex::textfield {

class LayoutScheduler;

class TextField : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit TextField(QWidget* parent = nullptr);
    ~TextField() override;

    const QString& text() const { return m_buffer.Text(); }
    // New text, caret and scroll position at the start, undo history cleared; emits textChanged.
    void setText(const QString& text);

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // Characters a double click selects as one run from white space to white space (see
    // EditBuffer::SetWordRunCharacters); none by default.
    void setWordRunCharacters(EditBuffer::CharacterClass isRunCharacter) {
        m_buffer.SetWordRunCharacters(isRunCharacter);
    }

    qsizetype cursorPosition() const { return m_buffer.Cursor(); }
    qsizetype anchorPosition() const { return m_buffer.Anchor(); }
    void setCursorPosition(qsizetype position, bool keepAnchor = false);
    void setSelection(qsizetype anchor, qsizetype cursor);
    bool hasSelectedText() const { return m_buffer.HasSelection(); }
    QString selectedText() const { return m_buffer.SelectedText(); }
    void selectAll();

    void copy() const;
    void cut();
    // From the clipboard, or from the X11 primary selection. Anything but text, or no owner at
    // all, inserts nothing and leaves the field as it was.
    void paste(QClipboard::Mode mode = QClipboard::Clipboard);
    // Inserts as a paste would (replacing the selection), one undo step.
    void insertText(const QString& text);
    // Deletes the selection, one undo step.
    void deleteSelection();
    void undo();
    void redo();
    bool isUndoAvailable() const { return m_buffer.CanUndo(); }
    bool isRedoAvailable() const { return m_buffer.CanRedo(); }

    // Characters marked with a wavy underline, as a spell checker marks words, in text order and
    // apart from each other. An edit moves the marks after it and drops those it touches;
    // setText drops them all.
    const std::vector<MarkedRange>& markedRanges() const { return m_marks; }
    void setMarkedRanges(std::vector<MarkedRange> marks);
    // What a mark's tooltip says, shown while the pointer rests on a marked character: asked of
    // the function set here when it shows, so that each mark can say what its character becomes.
    using MarkToolTip = std::function<QString(const MarkedRange&)>;
    QString markToolTip(const MarkedRange& mark) const {
        return m_markToolTip ? m_markToolTip(mark) : QString();
    }
    void setMarkToolTip(MarkToolTip toolTip) { m_markToolTip = std::move(toolTip); }

    // The text being composed by an input method, not yet part of the text.
    QString preeditText() const { return m_preedit.text; }

    // Geometry, in viewport coordinates.
    int firstVisibleRow() const;
    int visibleRows() const;
    QRect cursorRect() const;
    QRect characterRect(qsizetype position) const;
    qsizetype positionAt(QPoint viewportPoint) const;
    // Scrolls so that the row holding `position` shows.
    void ensureVisible(qsizetype position);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    const EditBuffer& buffer() const { return m_buffer; }
    // Not layout(): that is QWidget's layout manager.
    TextLayoutEngine& layoutEngine() const { return m_layout; }

  signals:
    // An edit is about to change the text (setText apart), or the text is about to move to a
    // buffer with room for edits: a holder of a copy of text() may let go of it now and take it
    // again at the contentsChange that follows, so that a long text is changed in place instead
    // of being copied. (A move is reported as a change of no characters.)
    void textAboutToChange();
    // `charsRemoved` characters at `position` were replaced by `charsAdded` others (setText: all of
    // them); sent before textChanged, so that a reader can follow the text without comparing it.
    void contentsChange(qsizetype position, qsizetype charsRemoved, qsizetype charsAdded);
    void textChanged();
    void cursorPositionChanged();
    void selectionChanged();
    // The context menu, filled, just before it shows: its owner may add entries to it.
    void contextMenuAboutToShow(QMenu* menu);

  protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    friend class LayoutScheduler;

    void Apply(const EditBuffer::Change& change);
    // A long text that the user may be about to edit gets a buffer of its own with room to grow,
    // in a pass of its own: otherwise the first key after it arrived would wait for that copy.
    void MakeRoomSoon();
    // A focused, editable field whose text needs that room: asked when the pass is planned and
    // again when it runs, as the focus or the text may have gone meanwhile.
    bool WantsRoomForEdits() const;
    void CursorMoved(qsizetype oldCursor, qsizetype oldAnchor);
    void UpdateScrollBar() const;
    void UpdateLayoutWidth();
    // The rows on screen laid out now, the rest from the event loop.
    void LayOutShownRows();
    void ScheduleLayout();
    // One slice of the layout from the event loop; true while more is left.
    bool LayoutSlice();
    void ShowCaret();
    void MoveByRows(qsizetype rows, bool keepAnchor);
    void UpdatePrimarySelection();
    void UpdateInputMethod(Qt::InputMethodQueries queries);
    // Ends a composition where it stands: the input method commits it, else it is no longer shown.
    void CommitComposition();
    // Where a point falls in the composition shown, 0 to its length, or -1 outside it.
    qsizetype PreeditOffsetAt(QPoint viewportPoint) const;
    QRectF TextArea() const;
    qsizetype VisualStep(bool left) const;
    bool HandleMove(QKeyEvent* event);
    bool HandleEdit(QKeyEvent* event);
    void MoveMarks(const EditBuffer::Change& change);
    // The mark that the character drawn under `viewportPoint` belongs to, if any.
    const MarkedRange* MarkAt(QPoint viewportPoint) const;

    EditBuffer m_buffer;
    mutable TextLayoutEngine m_layout;
    bool m_readOnly = false;
    Preedit m_preedit;
    std::vector<MarkedRange> m_marks;
    MarkToolTip m_markToolTip;

    QBasicTimer m_blinkTimer;
    QBasicTimer m_dragScrollTimer;
    QBasicTimer m_roomTimer;  // MakeRoomSoon's pass
    QBasicTimer m_tripleClickTimer;
    QPoint m_tripleClickPoint;
    QPoint m_lastDragPoint;
    bool m_caretShown = true;
    bool m_dragging = false;
    // What a drag selects by: characters, or whole words or paragraphs after a double or triple
    // click; the unit first selected stays selected.
    enum class DragUnit { kCharacter, kWord, kParagraph } m_dragUnit = DragUnit::kCharacter;
    qsizetype m_dragOriginStart = 0;
    qsizetype m_dragOriginEnd = 0;
    qreal m_preferredX = -1;  // kept across up/down moves
    // The start of the first row shown, and the numbering of rows it was found under: when rows
    // are numbered anew, the view is scrolled to keep it on top.
    mutable qsizetype m_topPosition = 0;
    mutable quint64 m_topNumbering = 0;
};

}  // namespace kalvex::textfield
