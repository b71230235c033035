// SPDX-License-Identifier: MIT
// The multi-line text field of the dialog layer, read-only or editable: a thin widget that paints
// what TextLayoutEngine lays out, scrolls, blinks the caret and shows the context menu and the
// marks' tooltip. Keys, mouse, drags and input method go to its control (text_control.h), which
// turns them into edits of an EditBuffer and moves of the caret. It wraps at its width, scrolls
// vertically only, keeps Enter for itself, moves the focus on Tab, and gives back exactly the text
// written, typed or pasted.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <QMenu>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "textfield/edit_buffer.h"
#include "textfield/text_layout_engine.h"
#include "textfield/text_types.h"

namespace kalvex::textfield {

class TextControl;

class TextField : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit TextField(QWidget* parent = nullptr);
    ~TextField() override;

    const QString& text() const;
    // New text, caret and scroll position at the start, undo history cleared; emits textChanged.
    void setText(const QString& text);

    bool isReadOnly() const;
    void setReadOnly(bool readOnly);

    // Characters a double click selects as one run from white space to white space (see
    // EditBuffer::SetWordRunCharacters); none by default.
    void setWordRunCharacters(EditBuffer::CharacterClass isRunCharacter);

    qsizetype cursorPosition() const { return buffer().Cursor(); }
    qsizetype anchorPosition() const { return buffer().Anchor(); }
    void setCursorPosition(qsizetype position, bool keepAnchor = false);
    void setSelection(qsizetype anchor, qsizetype cursor);
    bool hasSelectedText() const { return buffer().HasSelection(); }
    QString selectedText() const { return buffer().SelectedText(); }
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
    bool isUndoAvailable() const { return buffer().CanUndo(); }
    bool isRedoAvailable() const { return buffer().CanRedo(); }

    // Characters marked with a wavy underline, as a spell checker marks words, in text order and
    // apart from each other. An edit moves the marks after it and drops those it touches;
    // setText drops them all.
    const std::vector<MarkedRange>& markedRanges() const;
    void setMarkedRanges(std::vector<MarkedRange> marks);
    // What a mark's tooltip says, shown while the pointer rests on a marked character: asked of
    // the function set here when it shows, so that each mark can say what its character becomes.
    using MarkToolTip = std::function<QString(const MarkedRange&)>;
    QString markToolTip(const MarkedRange& mark) const {
        return m_markToolTip ? m_markToolTip(mark) : QString();
    }
    void setMarkToolTip(MarkToolTip toolTip) { m_markToolTip = std::move(toolTip); }

    // The text being composed by an input method, not yet part of the text.
    QString preeditText() const;

    // Geometry, in viewport coordinates.
    int firstVisibleRow() const;
    int visibleRows() const;
    QRect cursorRect() const;
    QRect characterRect(qsizetype position) const;
    qsizetype positionAt(QPoint viewportPoint) const;
    // Scrolls so that the row holding `position` shows.
    void ensureVisible(qsizetype position);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    const EditBuffer& buffer() const;
    // Not layout(): that is QWidget's layout manager.
    TextLayoutEngine& layoutEngine() const;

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
    void showEvent(QShowEvent* event) override;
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
    // Tab and Shift+Tab move the focus on, in editable fields too, as in a dialog's edit
    // controls (a tab character comes in by paste only); Qt's widget calls this before the key
    // reaches keyPressEvent.
    bool focusNextPrevChild(bool next) override;

  private:
    class ControlView;  // the control's view of this widget (text_field.cpp)

    // After an edit: the anchor moved with the text; ensureVisible, which the control calls
    // next, lays out the rows on screen once.
    void FollowEdit(const EditBuffer::Change& change);
    void UpdateLayoutWidth();
    // Lays out the rows on screen, and no others: every action costs what it shows.
    void LayOutShownRows();
    // The view moves by `rows` from the rows on screen; to the row a scroll bar's value names
    // (far rows laid out at the estimated place); to the row starting at `position`, as far as
    // the text's end lets it.
    void ScrollRows(qsizetype rows);
    void ScrollToRow(qsizetype row);
    void SetTop(qsizetype position);
    // The scroll bar's range and thumb from the rows estimated and the row on top.
    void SyncScrollBar();
    void ShowCaret();
    // Where a point falls in the composition shown, 0 to its length, or -1 outside it.
    qsizetype PreeditOffsetAt(QPoint viewportPoint) const;
    QRectF TextArea() const;
    // The mark that the character drawn under `viewportPoint` belongs to, if any.
    const MarkedRange* MarkAt(QPoint viewportPoint) const;

    std::unique_ptr<ControlView> m_view;
    std::unique_ptr<TextControl> m_control;
    MarkToolTip m_markToolTip;

    QBasicTimer m_blinkTimer;
    bool m_caretShown = true;
    // What the view is anchored at: the start of the first row shown. Row numbers far down a
    // long text are estimates that change as more is laid out; the text on top does not.
    qsizetype m_topPosition = 0;
    bool m_syncingBar = false;  // the bar is being set from the view, not the other way round
};

}  // namespace kalvex::textfield
