// SPDX-License-Identifier: MIT
#include "textfield/text_field.h"

#include "accessibility_events.h"
#include "frame_overlay.h"
#include "layout_scheduler.h"
#include "textfield/clipboard.h"
#include "textfield/heap_policy.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextCharFormat>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace kalvex::textfield {
namespace {

// The blank around the text, as a plain text edit keeps it.
constexpr int kMargin = 4;
// How long one pass of the layout may run from the event loop: a key press never waits longer.
constexpr double kLayoutSliceMs = 3;
// A text that shrinks by this many characters (a megabyte or more) leaves enough freed memory
// to be worth giving back once the window is idle.
constexpr qsizetype kTrimAfterChars = qsizetype(512) << 10;
// How much text around the caret an input method is shown.
constexpr qsizetype kSurroundingChars = 1024;

// A paste at least this long may leave the text's buffer shared (MakeRoomSoon).
constexpr qsizetype kLongPasteChars = qsizetype(1) << 16;

bool IsMove(QKeyEvent* event, QKeySequence::StandardKey move, QKeySequence::StandardKey select,
            bool* keepAnchor) {
    if (event->matches(move)) {
        *keepAnchor = false;
        return true;
    }
    if (event->matches(select)) {
        *keepAnchor = true;
        return true;
    }
    return false;
}

}  // namespace

TextField::TextField(QWidget* parent) : QAbstractScrollArea(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setAttribute(Qt::WA_KeyCompression, false);
    m_buffer.SetBeforeEdit([this] { emit textAboutToChange(); });
    m_layout.SetText(&m_buffer.Text());
    m_layout.SetFont(font());
    UpdateLayoutWidth();
    // Last, so that it lies above the viewport and the scroll bars (see FrameOverlay).
    new FrameOverlay(this, [this](QPainter* painter) { drawFrame(painter); });
}

TextField::~TextField() {
    if (QCoreApplication::instance()) LayoutScheduler::Instance()->Remove(this);
}

void TextField::setText(const QString& text) {
    if (m_buffer.Text().size() - text.size() >= kTrimAfterChars) RequestHeapTrim();
    const EditBuffer::Change change = m_buffer.SetText(text);
    m_layout.SetText(&m_buffer.Text());
    m_marks.clear();
    m_preferredX = -1;
    m_topPosition = 0;
    verticalScrollBar()->setValue(0);
    LayOutShownRows();
    UpdateScrollBar();
    viewport()->update();
    RaiseTextReplaced(this, change, m_buffer.Text());
    emit contentsChange(change.position, change.removed, change.added);
    emit textChanged();
    MakeRoomSoon();
}

void TextField::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    viewport()->update();
}

void TextField::setCursorPosition(qsizetype position, bool keepAnchor) {
    const qsizetype oldCursor = m_buffer.Cursor();
    const qsizetype oldAnchor = m_buffer.Anchor();
    m_buffer.SetCursor(position, keepAnchor);
    CursorMoved(oldCursor, oldAnchor);
}

void TextField::setSelection(qsizetype anchor, qsizetype cursor) {
    const qsizetype oldCursor = m_buffer.Cursor();
    const qsizetype oldAnchor = m_buffer.Anchor();
    m_buffer.SetSelection(anchor, cursor);
    CursorMoved(oldCursor, oldAnchor);
}

void TextField::selectAll() {
    const qsizetype oldCursor = m_buffer.Cursor();
    const qsizetype oldAnchor = m_buffer.Anchor();
    m_buffer.SelectAll();
    // Select All leaves the view where it is, as in other text fields.
    if (oldCursor != m_buffer.Cursor() || oldAnchor != m_buffer.Anchor()) {
        UpdatePrimarySelection();
        RaiseCaretMoved(this, m_buffer.Cursor());
        RaiseSelectionChanged(this, m_buffer);
        emit cursorPositionChanged();
        emit selectionChanged();
    }
    viewport()->update();
}

void TextField::copy() const {
    if (hasSelectedText()) QGuiApplication::clipboard()->setText(selectedText());
}

void TextField::cut() {
    if (m_readOnly || !hasSelectedText()) return;
    copy();
    deleteSelection();
}

void TextField::paste(QClipboard::Mode mode) {
    if (m_readOnly) return;
    const std::optional<QString> text = ClipboardText(mode);
    if (!text || (text->isEmpty() && !hasSelectedText())) return;
    insertText(*text);
}

void TextField::insertText(const QString& text) {
    if (m_readOnly) return;
    Apply(m_buffer.ReplaceSelection(text, EditBuffer::EditKind::kOther));
}

void TextField::deleteSelection() {
    if (m_readOnly || !hasSelectedText()) return;
    insertText(QString());
}

void TextField::undo() {
    if (m_readOnly || !m_buffer.CanUndo()) return;
    Apply(m_buffer.Undo());
}

void TextField::redo() {
    if (m_readOnly || !m_buffer.CanRedo()) return;
    Apply(m_buffer.Redo());
}

int TextField::firstVisibleRow() const {
    QScrollBar* bar = verticalScrollBar();
    if (m_layout.RowNumbering() != m_topNumbering) {
        // The rows on screen were numbered anew (the layout from the start reached the rows laid
        // out near the caret): the same text stays on top. A top that is not laid out any more
        // is left to whatever moves the view next.
        m_topNumbering = m_layout.RowNumbering();
        if (m_layout.IsLaidOut(m_topPosition)) {
            const qsizetype row = m_layout.RowNear(m_topPosition);
            if (row > bar->maximum()) UpdateScrollBar();
            bar->setValue(int(std::min<qsizetype>(row, std::numeric_limits<int>::max())));
        }
    }
    // A scroll past what is laid out (the bar's range is an estimate until then) shows the last
    // rows laid out from the start, and follows as the layout from the event loop gets there:
    // laying out megabytes at once would freeze the window.
    const int value = bar->value();
    if (m_layout.IsComplete()) return value;
    return int(m_layout.ShownRow(value));
}

int TextField::visibleRows() const {
    return std::max(1, int(TextArea().height()) / m_layout.RowHeight());
}

QRect TextField::cursorRect() const {
    // Far past the layout the caret is not on screen; finding its row would lay out up to it.
    if (!m_layout.IsLaidOut(m_buffer.Cursor())) {
        return QRect(int(TextArea().left()), viewport()->height(), 1, m_layout.RowHeight());
    }
    const QRectF rect = m_layout.CursorRect(firstVisibleRow(), m_buffer.Cursor());
    return rect.translated(TextArea().topLeft()).toAlignedRect();
}

QRect TextField::characterRect(qsizetype position) const {
    const QRectF rect = m_layout.CharacterRect(firstVisibleRow(), position);
    return rect.translated(TextArea().topLeft()).toAlignedRect();
}

qsizetype TextField::positionAt(QPoint viewportPoint) const {
    const QRectF area = TextArea();
    const int rowHeight = m_layout.RowHeight();
    const qreal y = viewportPoint.y() - area.top();
    qsizetype row = firstVisibleRow() + qsizetype(std::floor(y / rowHeight));
    if (row < 0) return 0;
    m_layout.EnsureRow(row);
    if (m_layout.IsAfterLastRow(row)) return m_buffer.Text().size();
    // A row not laid out yet: the last one that is.
    return m_layout.XToCursor(row, viewportPoint.x() - area.left());
}

void TextField::ensureVisible(qsizetype position) {
    // Far past what is laid out, only the rows near `position` are laid out (see RowNear).
    QScrollBar* bar = verticalScrollBar();
    const int shown = visibleRows();
    qsizetype top = bar->value();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const quint64 numbering = m_layout.RowNumbering();
        const qsizetype row = m_layout.RowNear(position);
        // Numbered anew on the way, the view's row is another row now: `position` goes to the
        // bottom, as for a move down.
        const bool renumbered = m_layout.RowNumbering() != numbering;
        if (row < top && !renumbered) {
            top = row;
        } else if (row >= top + shown || renumbered) {
            top = std::max<qsizetype>(0, row - shown + 1);
            m_layout.EnsureRow(top);  // the rows above it, where they are not laid out yet
            if (m_layout.RowNumbering() != numbering) continue;
        }
        break;
    }
    if (top > bar->maximum()) UpdateScrollBar();  // the estimate fell short
    bar->setValue(int(std::min<qsizetype>(top, std::numeric_limits<int>::max())));
}

// Changes

void TextField::Apply(const EditBuffer::Change& change) {
    // Delete at the end, Backspace at the start: nothing changed, so nothing is reported (the
    // plaintext field would encrypt again under new keys).
    if (change.IsNone()) return;
    if (change.removed - change.added >= kTrimAfterChars) RequestHeapTrim();
    m_layout.TextReplaced(change.position, change.removed, change.added);
    MoveMarks(change);
    if (m_topPosition > change.position)
        m_topPosition = std::max(change.position, m_topPosition + change.added - change.removed);
    m_preferredX = -1;
    LayOutShownRows();
    UpdateScrollBar();
    ensureVisible(m_buffer.Cursor());
    ShowCaret();
    RaiseTextReplaced(this, change, m_buffer.Text());
    RaiseCaretMoved(this, m_buffer.Cursor());
    emit contentsChange(change.position, change.removed, change.added);
    emit textChanged();
    emit cursorPositionChanged();
    UpdateInputMethod(Qt::ImQueryInput);
    // A long paste shares its characters with the undo history. Not after every key: a reader
    // that holds the text between keys lets go of it for the edit (textAboutToChange).
    if (change.added >= kLongPasteChars) MakeRoomSoon();
}

void TextField::setMarkedRanges(std::vector<MarkedRange> marks) {
    if (marks.empty() && m_marks.empty()) return;
    m_marks = std::move(marks);
    viewport()->update();
}

void TextField::MoveMarks(const EditBuffer::Change& change) {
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
    viewport()->update();
}

const MarkedRange* TextField::MarkAt(QPoint viewportPoint) const {
    if (m_marks.empty()) return nullptr;
    // The caret position nearest the point lies on either side of the character under it.
    const qsizetype at = positionAt(viewportPoint);
    for (qsizetype position : {at, at - 1}) {
        auto mark = std::lower_bound(
            m_marks.begin(), m_marks.end(), position,
            [](const MarkedRange& m, qsizetype p) { return m.start + m.length <= p; });
        if (mark == m_marks.end() || mark->start > position) continue;
        // A character outside the Basic Multilingual Plane is drawn at its first half.
        if (position > 0 && text().at(position).isLowSurrogate()) --position;
        if (characterRect(position).contains(viewportPoint)) return &*mark;
    }
    return nullptr;
}

void TextField::CursorMoved(qsizetype oldCursor, qsizetype oldAnchor) {
    ensureVisible(m_buffer.Cursor());
    ShowCaret();
    if (oldCursor != m_buffer.Cursor()) {
        RaiseCaretMoved(this, m_buffer.Cursor());
        emit cursorPositionChanged();
    }
    const bool hadSelection = oldCursor != oldAnchor;
    if (hadSelection || m_buffer.HasSelection()) {
        if (oldCursor != m_buffer.Cursor() || oldAnchor != m_buffer.Anchor()) {
            UpdatePrimarySelection();
            RaiseSelectionChanged(this, m_buffer);
            emit selectionChanged();
        }
    }
    UpdateInputMethod(Qt::ImQueryInput);
}

void TextField::UpdateInputMethod(Qt::InputMethodQueries queries) {
    if (QInputMethod* im = QGuiApplication::inputMethod(); im && hasFocus()) im->update(queries);
}

void TextField::CommitComposition() {
    if (m_preedit.text.isEmpty()) return;
    // The input method commits what it shows, through inputMethodEvent, where it is shown.
    if (QInputMethod* im = QGuiApplication::inputMethod(); im && hasFocus()) im->commit();
    if (m_preedit.text.isEmpty()) return;
    // One that keeps composing keeps its text to itself; the field stops showing it here.
    m_preedit = Preedit{};
    viewport()->update();
}

qsizetype TextField::PreeditOffsetAt(QPoint viewportPoint) const {
    return m_layout.PreeditOffsetAt(firstVisibleRow(), viewportPoint - TextArea().topLeft(),
                                    m_preedit);
}

void TextField::UpdatePrimarySelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard && clipboard->supportsSelection() && m_buffer.HasSelection()) {
        clipboard->setText(m_buffer.SelectedText(), QClipboard::Selection);
    }
}

// Layout and scrolling

QRectF TextField::TextArea() const {
    return QRectF(viewport()->rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

void TextField::UpdateLayoutWidth() {
    m_layout.SetWidth(std::max<qreal>(0, viewport()->width() - 2 * kMargin));
}

void TextField::LayOutShownRows() {
    m_layout.EnsureRow(firstVisibleRow() + visibleRows() + 1);
    ScheduleLayout();
}

void TextField::ScheduleLayout() {
    if (!m_layout.IsComplete() && QCoreApplication::instance()) {
        LayoutScheduler::Instance()->Add(this);
    }
}

bool TextField::LayoutSlice() {
    const quint64 numbering = m_layout.RowNumbering();
    const bool behind = verticalScrollBar()->value() != firstVisibleRow();
    const bool complete = m_layout.LayoutSome(kLayoutSliceMs);
    UpdateScrollBar();
    // The layout from the start may have reached the rows on screen: firstVisibleRow() keeps
    // the same text on top.
    if (behind || m_layout.RowNumbering() != numbering) {
        firstVisibleRow();
        viewport()->update();
    }
    return !complete;
}

void TextField::UpdateScrollBar() const {
    QScrollBar* bar = verticalScrollBar();
    const qsizetype rows = m_layout.EstimatedRows();
    const int shown = visibleRows();
    bar->setRange(0, int(std::clamp<qsizetype>(rows - shown, 0, std::numeric_limits<int>::max())));
    bar->setPageStep(shown);
    bar->setSingleStep(1);
}

void TextField::MoveByRows(qsizetype rows, bool keepAnchor) {
    const qsizetype cursor = m_buffer.Cursor();
    qsizetype row = m_layout.RowNear(cursor);
    if (m_preferredX < 0) m_preferredX = m_layout.CursorToX(row, cursor);
    const qreal keepX = m_preferredX;
    // Past the first or the last row the caret stays on that row, where the column allows. The
    // rows on the way are laid out first; if that numbered them anew, the caret's row is found
    // again among them.
    const quint64 numbering = m_layout.RowNumbering();
    qsizetype target = std::max<qsizetype>(0, row + rows);
    m_layout.EnsureRow(target);
    if (m_layout.RowNumbering() != numbering) {
        row = m_layout.RowNear(cursor);
        target = std::max<qsizetype>(0, row + rows);
        m_layout.EnsureRow(target);
    }
    setCursorPosition(m_layout.XToCursor(target, keepX), keepAnchor);
    m_preferredX = keepX;
}

void TextField::ShowCaret() {
    m_caretShown = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flashTime > 0) {
        m_blinkTimer.start(flashTime / 2, this);
    } else {
        m_blinkTimer.stop();
    }
    viewport()->update();
}

// Events

bool TextField::event(QEvent* event) {
    // Shortcuts the window might claim (Ctrl+A, Ctrl+Z ...) are the field's while it has the
    // focus, as in other text fields.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Copy) ||
            (!m_readOnly &&
             (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut) ||
              key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)))) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool TextField::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const MarkedRange* mark = m_markToolTip ? MarkAt(help->pos()) : nullptr;
        const QString tip = mark ? m_markToolTip(*mark) : QString();
        if (!tip.isEmpty()) {
            QToolTip::showText(help->globalPos(), tip, viewport(), characterRect(mark->start));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TextField::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QRectF area = TextArea();
    // Read-only fields show the caret too: it is where keyboard selection starts.
    const bool caret = hasFocus() && m_caretShown;
    m_layout.Draw(&painter, area.topLeft(), firstVisibleRow(), area.height(),
                  m_buffer.SelectionStart(), m_buffer.SelectionEnd(), palette(),
                  caret ? m_buffer.Cursor() : -1, m_preedit, m_marks);
}

void TextField::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const qreal before = m_layout.Width();
    UpdateLayoutWidth();
    if (m_layout.Width() != before) {
        LayOutShownRows();
    }
    UpdateScrollBar();
}

void TextField::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_layout.SetFont(font());
        LayOutShownRows();
        UpdateScrollBar();
    }
    viewport()->update();
}

void TextField::scrollContentsBy(int, int) {
    // What stays on top if the rows are numbered anew.
    m_topPosition = m_layout.RowStart(firstVisibleRow());
    m_topNumbering = m_layout.RowNumbering();
    viewport()->update();
    UpdateInputMethod(Qt::ImCursorRectangle);
}

bool TextField::WantsRoomForEdits() const {
    return hasFocus() && !m_readOnly && m_buffer.NeedsRoomForEdits();
}

void TextField::MakeRoomSoon() {
    if (!m_roomTimer.isActive() && WantsRoomForEdits()) m_roomTimer.start(0, this);
}

void TextField::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_roomTimer.timerId()) {
        m_roomTimer.stop();
        if (WantsRoomForEdits()) {
            // Readers that let go of the text for an edit do so for this move too, and take the
            // text again from its new place; no character changes.
            emit textAboutToChange();
            m_buffer.MakeRoomForEdits();
            emit contentsChange(0, 0, 0);
        }
    } else if (event->timerId() == m_blinkTimer.timerId()) {
        m_caretShown = !m_caretShown;
        viewport()->update();
    } else if (event->timerId() == m_dragScrollTimer.timerId()) {
        QScrollBar* bar = verticalScrollBar();
        const int y = m_lastDragPoint.y();
        if (y < 0) bar->setValue(bar->value() - 1);
        if (y > viewport()->height()) bar->setValue(bar->value() + 1);
        QMouseEvent move(QEvent::MouseMove, m_lastDragPoint,
                         viewport()->mapToGlobal(m_lastDragPoint), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        mouseMoveEvent(&move);
    } else if (event->timerId() == m_tripleClickTimer.timerId()) {
        m_tripleClickTimer.stop();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

qsizetype TextField::VisualStep(bool left) const {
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

bool TextField::HandleMove(QKeyEvent* event) {
    using K = QKeySequence;
    bool keep = false;
    const qsizetype cursor = m_buffer.Cursor();
    qsizetype target = -1;
    if (IsMove(event, K::MoveToNextChar, K::SelectNextChar, &keep)) {
        target = !keep && m_buffer.HasSelection() ? m_buffer.SelectionEnd() : VisualStep(false);
    } else if (IsMove(event, K::MoveToPreviousChar, K::SelectPreviousChar, &keep)) {
        target = !keep && m_buffer.HasSelection() ? m_buffer.SelectionStart() : VisualStep(true);
    } else if (IsMove(event, K::MoveToNextWord, K::SelectNextWord, &keep)) {
        target = m_buffer.NextWordPosition(cursor);
    } else if (IsMove(event, K::MoveToPreviousWord, K::SelectPreviousWord, &keep)) {
        target = m_buffer.PreviousWordPosition(cursor);
    } else if (IsMove(event, K::MoveToStartOfLine, K::SelectStartOfLine, &keep)) {
        target = m_layout.VisualRowStart(m_layout.RowNear(cursor));
    } else if (IsMove(event, K::MoveToEndOfLine, K::SelectEndOfLine, &keep)) {
        target = m_layout.VisualRowEnd(m_layout.RowNear(cursor));
    } else if (IsMove(event, K::MoveToStartOfDocument, K::SelectStartOfDocument, &keep)) {
        target = 0;
    } else if (IsMove(event, K::MoveToEndOfDocument, K::SelectEndOfDocument, &keep)) {
        target = m_buffer.Text().size();
    } else if (IsMove(event, K::MoveToNextLine, K::SelectNextLine, &keep)) {
        MoveByRows(1, keep);
        return true;
    } else if (IsMove(event, K::MoveToPreviousLine, K::SelectPreviousLine, &keep)) {
        MoveByRows(-1, keep);
        return true;
    } else if (IsMove(event, K::MoveToNextPage, K::SelectNextPage, &keep)) {
        MoveByRows(visibleRows(), keep);
        return true;
    } else if (IsMove(event, K::MoveToPreviousPage, K::SelectPreviousPage, &keep)) {
        MoveByRows(-visibleRows(), keep);
        return true;
    } else {
        return false;
    }
    setCursorPosition(target, keep);
    m_preferredX = -1;
    return true;
}

bool TextField::HandleEdit(QKeyEvent* event) {
    using K = QKeySequence;
    if (event->matches(K::DeleteStartOfWord)) {
        Apply(m_buffer.DeleteWordBackward());
    } else if (event->matches(K::DeleteEndOfWord)) {
        Apply(m_buffer.DeleteWordForward());
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        Apply(m_buffer.DeleteBackward());
    } else if (event->matches(K::Delete)) {
        Apply(m_buffer.DeleteForward());
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A plain line break, with Shift too: the field holds plain text.
        Apply(m_buffer.ReplaceSelection(QStringLiteral("\n")));
    } else {
        const QString text = event->text();
        const Qt::KeyboardModifiers mods = event->modifiers();
        const bool command = (mods & (Qt::ControlModifier | Qt::MetaModifier)) ||
                             ((mods & Qt::AltModifier) && !(mods & Qt::GroupSwitchModifier));
        if (text.isEmpty() || command || !(text.at(0).isPrint() || text.at(0).isSurrogate()))
            return false;
        Apply(m_buffer.ReplaceSelection(text, EditBuffer::EditKind::kTyping));
    }
    return true;
}

void TextField::keyPressEvent(QKeyEvent* event) {
    using K = QKeySequence;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->matches(K::SelectAll)) {
        selectAll();
    } else if (event->matches(K::Copy)) {
        copy();
    } else if (HandleMove(event)) {
        // moved
    } else if (m_readOnly) {
        // Enter stays in the field, doing nothing; the rest (Escape, Tab) goes on to the dialog.
        if (!enter) {
            event->ignore();
            return;
        }
    } else if (event->matches(K::Cut)) {
        cut();
    } else if (event->matches(K::Paste)) {
        paste();
    } else if (event->matches(K::Undo)) {
        undo();
    } else if (event->matches(K::Redo)) {
        redo();
    } else if (!HandleEdit(event)) {
        event->ignore();
        return;
    }
    event->accept();
}

void TextField::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // A click on the composition is the input method's, told on release; the caret stays.
    if (PreeditOffsetAt(point) >= 0) return;
    // Before the caret moves, or the input method's next commit would land where the click went.
    CommitComposition();
    if (event->button() == Qt::MiddleButton) {
        // X11's primary selection, pasted where the click lands.
        if (!m_readOnly && ClipboardText(QClipboard::Selection)) {
            setCursorPosition(positionAt(point));
            paste(QClipboard::Selection);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    m_dragging = true;
    m_lastDragPoint = point;
    const qsizetype at = positionAt(point);
    if (m_tripleClickTimer.isActive() &&
        (point - m_tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        m_tripleClickTimer.stop();
        const auto [start, end] = m_buffer.ParagraphAt(at);
        m_dragUnit = DragUnit::kParagraph;
        m_dragOriginStart = start;
        m_dragOriginEnd = end;
        setSelection(start, end);
        return;
    }
    m_dragUnit = DragUnit::kCharacter;
    setCursorPosition(at, event->modifiers() & Qt::ShiftModifier);
    m_preferredX = -1;
}

void TextField::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint point = event->position().toPoint();
    m_lastDragPoint = point;
    // Past the top or bottom edge the view scrolls on while the button is held.
    if (point.y() < 0 || point.y() > viewport()->height()) {
        if (!m_dragScrollTimer.isActive()) m_dragScrollTimer.start(50, this);
    } else {
        m_dragScrollTimer.stop();
    }
    const qsizetype at = positionAt(point);
    switch (m_dragUnit) {
        case DragUnit::kCharacter:
            setCursorPosition(at, true);
            break;
        case DragUnit::kWord:
        case DragUnit::kParagraph: {
            const auto [start, end] =
                m_dragUnit == DragUnit::kWord ? m_buffer.WordAt(at) : m_buffer.ParagraphAt(at);
            if (at < m_dragOriginStart) {
                setSelection(m_dragOriginEnd, start);
            } else {
                setSelection(m_dragOriginStart, std::max(end, m_dragOriginEnd));
            }
            break;
        }
    }
}

void TextField::mouseReleaseEvent(QMouseEvent* event) {
    if (const qsizetype offset = PreeditOffsetAt(event->position().toPoint()); offset >= 0) {
        if (QInputMethod* im = QGuiApplication::inputMethod(); im && hasFocus())
            im->invokeAction(QInputMethod::Click, int(offset));
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    m_dragging = false;
    m_dragScrollTimer.stop();
}

void TextField::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    CommitComposition();
    const QPoint point = event->position().toPoint();
    const auto [start, end] = m_buffer.WordAt(positionAt(point));
    m_dragging = true;
    m_dragUnit = DragUnit::kWord;
    m_dragOriginStart = start;
    m_dragOriginEnd = end;
    setSelection(start, end);
    m_tripleClickPoint = point;
    m_tripleClickTimer.start(QApplication::doubleClickInterval(), this);
}

void TextField::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    ShowCaret();
    MakeRoomSoon();
}

void TextField::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    m_blinkTimer.stop();
    viewport()->update();
}

void TextField::contextMenuEvent(QContextMenuEvent* event) {
    // The same entries, with the same translations, as a standard text field's menu.
    auto tr = [](const char* text) {
        return QCoreApplication::translate("QWidgetTextControl", text);
    };
    QMenu menu(this);
    if (!m_readOnly) {
        menu.addAction(tr("&Undo"), this, &TextField::undo)->setEnabled(isUndoAvailable());
        menu.addAction(tr("&Redo"), this, &TextField::redo)->setEnabled(isRedoAvailable());
        menu.addSeparator();
        menu.addAction(tr("Cu&t"), this, &TextField::cut)->setEnabled(hasSelectedText());
    }
    menu.addAction(tr("&Copy"), this, &TextField::copy)->setEnabled(hasSelectedText());
    if (!m_readOnly) {
        const std::optional<QString> offered = ClipboardText(QClipboard::Clipboard);
        menu.addAction(tr("&Paste"), this, [this] { paste(); })
            ->setEnabled(offered && !offered->isEmpty());
        menu.addAction(tr("Delete"), this, &TextField::deleteSelection)
            ->setEnabled(hasSelectedText());
    }
    menu.addSeparator();
    menu.addAction(tr("Select All"), this, &TextField::selectAll)->setEnabled(!text().isEmpty());
    emit contextMenuAboutToShow(&menu);
    menu.exec(event->globalPos());
}

void TextField::inputMethodEvent(QInputMethodEvent* event) {
    if (m_readOnly) {
        event->ignore();
        return;
    }
    const bool hadPreedit = !m_preedit.text.isEmpty();
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        const qsizetype cursor = m_buffer.Cursor();
        if (event->replacementLength() > 0 || event->replacementStart() != 0) {
            const qsizetype start =
                std::clamp<qsizetype>(cursor + event->replacementStart(), 0, text().size());
            const qsizetype end =
                std::clamp<qsizetype>(start + event->replacementLength(), start, text().size());
            m_buffer.SetSelection(start, end);
        }
        Apply(m_buffer.ReplaceSelection(event->commitString(), EditBuffer::EditKind::kTyping));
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
            const qsizetype start = std::clamp<qsizetype>(a.start, 0, text().size());
            const qsizetype end = std::clamp<qsizetype>(a.start + a.length, 0, text().size());
            setSelection(start, end);
        }
    }
    if (hadPreedit || !m_preedit.text.isEmpty()) {
        ensureVisible(m_buffer.Cursor());
        viewport()->update();
    }
    event->accept();
}

QVariant TextField::inputMethodQuery(Qt::InputMethodQuery query) const {
    const QString& all = text();
    const qsizetype cursor = m_buffer.Cursor();
    const qsizetype anchor = m_buffer.Anchor();
    // Around the caret only: a paragraph may be megabytes long.
    const qsizetype from = std::max<qsizetype>(0, std::min(cursor, anchor) - kSurroundingChars);
    const qsizetype to = std::min(all.size(), std::max(cursor, anchor) + kSurroundingChars);
    auto local = [&](qsizetype position) { return int(position - from); };
    switch (query) {
        case Qt::ImEnabled:
            return !m_readOnly && isEnabled();
        case Qt::ImReadOnly:
            return m_readOnly;
        case Qt::ImHints:
            return int(inputMethodHints() | Qt::ImhMultiLine);
        case Qt::ImCursorRectangle:
            return QRectF(cursorRect().translated(viewport()->pos()));
        case Qt::ImAnchorRectangle: {
            if (!m_layout.IsLaidOut(anchor))
                return QRectF(cursorRect().translated(viewport()->pos()));
            const QRectF rect = m_layout.CursorRect(firstVisibleRow(), anchor);
            return rect.translated(TextArea().topLeft() + viewport()->pos());
        }
        case Qt::ImFont:
            return font();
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
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

}  // namespace kalvex::textfield
