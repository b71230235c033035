// SPDX-License-Identifier: MIT
#include "textfield/text_field.h"

#include "accessibility_events.h"
#include "fallback_fonts.h"
#include "frame_overlay.h"
#include "text_control.h"
#include "textfield/clipboard.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace kalvex::textfield {
namespace {

// The blank around the text, as a plain text edit keeps it.
constexpr int kMargin = 4;

}  // namespace

// What the control asks of the field and tells it: the field's geometry and focus, its view
// following the text and the caret, and its signals.
class TextField::ControlView final : public TextControlView {
  public:
    explicit ControlView(TextField* field) : m_field(field) {}

    bool HasFocus() const override { return m_field->hasFocus(); }
    int ViewHeight() const override { return m_field->viewport()->height(); }
    int VisibleRows() const override { return m_field->visibleRows(); }
    qsizetype PositionAt(QPoint point) const override { return m_field->positionAt(point); }
    qsizetype PreeditOffsetAt(QPoint point) const override {
        return m_field->PreeditOffsetAt(point);
    }

    void Redraw() override { m_field->viewport()->update(); }
    void ShowCaret() override { m_field->ShowCaret(); }
    void EnsureVisible(qsizetype position) override { m_field->ensureVisible(position); }
    qsizetype TopPosition() const override { return m_field->m_topPosition; }
    // From the rows on screen, not through the bar: its range is an estimate that may end
    // short of the text.
    void ScrollRows(int rows) override { m_field->ScrollRows(rows); }
    void TextReplaced(const EditBuffer::Change& change) override { m_field->FollowEdit(change); }

    void TextAboutToChange() override { emit m_field->textAboutToChange(); }
    void TextChanged(const EditBuffer::Change& change) override {
        const EditBuffer& buffer = m_field->buffer();
        RaiseTextReplaced(m_field, change, buffer.Text());
        RaiseCaretMoved(m_field, buffer.Cursor());
        emit m_field->contentsChange(change.position, change.removed, change.added);
        emit m_field->textChanged();
        emit m_field->cursorPositionChanged();
    }
    void TextMoved() override { emit m_field->contentsChange(0, 0, 0); }
    void CursorPositionChanged() override {
        RaiseCaretMoved(m_field, m_field->cursorPosition());
        emit m_field->cursorPositionChanged();
    }
    void SelectionChanged() override {
        RaiseSelectionChanged(m_field, m_field->buffer());
        emit m_field->selectionChanged();
    }

  private:
    TextField* m_field;
};

TextField::TextField(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_view(std::make_unique<ControlView>(this)),
      m_control(std::make_unique<TextControl>(*m_view)) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setAttribute(Qt::WA_KeyCompression, false);
    m_control->Layout().SetFont(font());
    UpdateLayoutWidth();
    // Last, so that it lies above the viewport and the scroll bars (see FrameOverlay).
    new FrameOverlay(this, [this](QPainter* painter) { drawFrame(painter); });
}

TextField::~TextField() = default;

const QString& TextField::text() const { return m_control->Buffer().Text(); }

const EditBuffer& TextField::buffer() const { return m_control->Buffer(); }

TextLayoutEngine& TextField::layoutEngine() const { return m_control->Layout(); }

bool TextField::isReadOnly() const { return m_control->IsReadOnly(); }

const std::vector<MarkedRange>& TextField::markedRanges() const { return m_control->Marks(); }

QString TextField::preeditText() const { return m_control->Composition().text; }

void TextField::setWordRunCharacters(EditBuffer::CharacterClass isRunCharacter) {
    m_control->Buffer().SetWordRunCharacters(isRunCharacter);
}

void TextField::setText(const QString& text) {
    const EditBuffer::Change change = m_control->SetText(text);
    m_topPosition = 0;
    LayOutShownRows();
    viewport()->update();
    RaiseTextReplaced(this, change, this->text());
    emit contentsChange(change.position, change.removed, change.added);
    emit textChanged();
    m_control->MakeRoomSoon();
}

void TextField::setReadOnly(bool readOnly) {
    m_control->SetReadOnly(readOnly);
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    viewport()->update();
}

void TextField::setCursorPosition(qsizetype position, bool keepAnchor) {
    m_control->SetCursorPosition(position, keepAnchor);
}

void TextField::setSelection(qsizetype anchor, qsizetype cursor) {
    m_control->SetSelection(anchor, cursor);
}

void TextField::selectAll() { m_control->SelectAll(); }

void TextField::copy() const { m_control->Copy(); }

void TextField::cut() { m_control->Cut(); }

void TextField::paste(QClipboard::Mode mode) { m_control->Paste(mode); }

void TextField::insertText(const QString& text) { m_control->InsertText(text); }

void TextField::deleteSelection() { m_control->DeleteSelection(); }

void TextField::undo() { m_control->Undo(); }

void TextField::redo() { m_control->Redo(); }

void TextField::setMarkedRanges(std::vector<MarkedRange> marks) {
    if (m_control->SetMarks(std::move(marks))) viewport()->update();
}

int TextField::firstVisibleRow() const {
    // The row holding the view's anchor: laid out already, unless a query about a far place
    // took the rows around it since (then only these few rows are laid out again).
    return int(std::min<qsizetype>(layoutEngine().RowNear(m_topPosition),
                                   std::numeric_limits<int>::max()));
}

int TextField::visibleRows() const {
    return std::max(1, int(TextArea().height()) / layoutEngine().RowHeight());
}

QRect TextField::cursorRect() const {
    // Far past the layout the caret is not on screen; finding its row would lay out up to it.
    if (!layoutEngine().IsLaidOut(buffer().Cursor())) {
        return QRect(int(TextArea().left()), viewport()->height(), 1, layoutEngine().RowHeight());
    }
    const QRectF rect = layoutEngine().CursorRect(firstVisibleRow(), buffer().Cursor());
    return rect.translated(TextArea().topLeft()).toAlignedRect();
}

QRect TextField::characterRect(qsizetype position) const {
    const QRectF rect = layoutEngine().CharacterRect(firstVisibleRow(), position);
    return rect.translated(TextArea().topLeft()).toAlignedRect();
}

qsizetype TextField::positionAt(QPoint viewportPoint) const {
    const QRectF area = TextArea();
    const int rowHeight = layoutEngine().RowHeight();
    const qreal y = viewportPoint.y() - area.top();
    const qsizetype rows = qsizetype(std::floor(y / rowHeight));
    const TextLayoutEngine::RowStep step = layoutEngine().StepRows(m_topPosition, rows);
    // Above the first row: the text's start; under the last: its end.
    if (!step.reached) return rows < 0 ? 0 : buffer().Text().size();
    TextLayoutEngine& layout = layoutEngine();
    return layout.XToCursor(layout.RowNear(step.start), viewportPoint.x() - area.left());
}

void TextField::ensureVisible(qsizetype position) {
    // Far past what is laid out, only the rows near `position` are laid out (see RowNear).
    TextLayoutEngine& layout = layoutEngine();
    const int shown = visibleRows();
    if (position < m_topPosition) {
        m_topPosition = layout.StepRows(position, 0).start;  // its row on top
    } else if (const TextLayoutEngine::RowStep below = layout.StepRows(m_topPosition, shown);
               below.reached && position >= below.start) {
        m_topPosition = layout.StepRows(position, 1 - shown).start;  // its row at the bottom
    }
    LayOutShownRows();
}

const MarkedRange* TextField::MarkAt(QPoint viewportPoint) const {
    const std::vector<MarkedRange>& marks = markedRanges();
    if (marks.empty()) return nullptr;
    // The caret position nearest the point lies on either side of the character under it.
    const qsizetype at = positionAt(viewportPoint);
    for (qsizetype position : {at, at - 1}) {
        auto mark = std::lower_bound(
            marks.begin(), marks.end(), position,
            [](const MarkedRange& m, qsizetype p) { return m.start + m.length <= p; });
        if (mark == marks.end() || mark->start > position) continue;
        // A character outside the Basic Multilingual Plane is drawn at its first half.
        if (position > 0 && text().at(position).isLowSurrogate()) --position;
        if (characterRect(position).contains(viewportPoint)) return &*mark;
    }
    return nullptr;
}

qsizetype TextField::PreeditOffsetAt(QPoint viewportPoint) const {
    return layoutEngine().PreeditOffsetAt(firstVisibleRow(), viewportPoint - TextArea().topLeft(),
                                          m_control->Composition());
}

void TextField::FollowEdit(const EditBuffer::Change& change) {
    if (m_topPosition > change.position)
        m_topPosition = std::max(change.position, m_topPosition + change.added - change.removed);
}

// Layout and scrolling

QRectF TextField::TextArea() const {
    return QRectF(viewport()->rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

void TextField::UpdateLayoutWidth() {
    layoutEngine().SetWidth(std::max<qreal>(0, viewport()->width() - 2 * kMargin));
}

void TextField::LayOutShownRows() {
    // The anchor is the start of the row holding it (an edit or a new width moves row starts).
    TextLayoutEngine& layout = layoutEngine();
    const qsizetype top = layout.RowNear(m_topPosition);
    m_topPosition = layout.RowStart(top);
    layout.EnsureRow(top + visibleRows() + 1);
    SyncScrollBar();
}

void TextField::ScrollRows(qsizetype rows) {
    SetTop(layoutEngine().StepRows(m_topPosition, rows).start);
}

void TextField::ScrollToRow(qsizetype row) {
    TextLayoutEngine& layout = layoutEngine();
    SetTop(layout.RowStart(layout.ShownRow(std::max<qsizetype>(0, row))));
}

void TextField::SetTop(qsizetype position) {
    TextLayoutEngine& layout = layoutEngine();
    // No blank rows under the text's last one while there is text above it: the view stops with
    // the last row at its bottom, as other text fields do.
    const int shown = visibleRows();
    if (!layout.StepRows(position, shown - 1).reached)
        position = std::min(position, layout.StepRows(text().size(), 1 - shown).start);
    m_topPosition = position;
    LayOutShownRows();
}

void TextField::SyncScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    const int shown = visibleRows();
    const qsizetype top = firstVisibleRow();
    // The rows are an estimate until laid out: the range follows it, and never leaves the row
    // on top out of reach.
    const qsizetype rows = std::max(layoutEngine().EstimatedRows(), top + shown);
    // Not by blocking the bar's signals: the scroll area follows its value through them.
    m_syncingBar = true;
    bar->setRange(0, int(std::clamp<qsizetype>(rows - shown, 0, std::numeric_limits<int>::max())));
    bar->setPageStep(shown);
    bar->setSingleStep(1);
    if (bar->value() != top) bar->setValue(int(top));
    m_syncingBar = false;
    viewport()->update();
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
        if (m_control->TakesShortcut(static_cast<QKeyEvent*>(event))) {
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
    layoutEngine().Draw(&painter, area.topLeft(), firstVisibleRow(), area.height(),
                        buffer().SelectionStart(), buffer().SelectionEnd(), palette(),
                        caret ? buffer().Cursor() : -1, m_control->Composition(), markedRanges());
}

void TextField::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const qreal before = layoutEngine().Width();
    UpdateLayoutWidth();
    // The same text stays on top at the new width.
    if (layoutEngine().Width() != before) m_topPosition = std::min(m_topPosition, text().size());
    LayOutShownRows();
}

void TextField::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    LearnFallbackFontsSoon(font());
}

void TextField::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        layoutEngine().SetFont(font());
        LayOutShownRows();
    }
    viewport()->update();
}

void TextField::scrollContentsBy(int, int dy) {
    if (!m_syncingBar) {
        // A drag of the thumb goes where the bar says (far rows at the estimated place); a
        // wheel turn, an arrow or a page of the bar moves from the rows on screen, which holds
        // while the estimate is corrected under the bar.
        const QScrollBar* bar = verticalScrollBar();
        if (bar->isSliderDown()) {
            ScrollToRow(bar->value());
        } else {
            ScrollRows(-dy);
        }
    }
    viewport()->update();
    m_control->UpdateInputMethod(Qt::ImCursorRectangle);
}

bool TextField::focusNextPrevChild(bool next) {
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void TextField::keyPressEvent(QKeyEvent* event) {
    if (m_control->KeyPress(event)) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TextField::mousePressEvent(QMouseEvent* event) { m_control->MousePress(event); }

void TextField::mouseMoveEvent(QMouseEvent* event) { m_control->MouseMove(event); }

void TextField::mouseReleaseEvent(QMouseEvent* event) { m_control->MouseRelease(event); }

void TextField::mouseDoubleClickEvent(QMouseEvent* event) { m_control->MouseDoubleClick(event); }

void TextField::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    ShowCaret();
    m_control->MakeRoomSoon();
}

void TextField::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    m_blinkTimer.stop();
    viewport()->update();
}

void TextField::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_blinkTimer.timerId()) {
        m_caretShown = !m_caretShown;
        viewport()->update();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void TextField::contextMenuEvent(QContextMenuEvent* event) {
    // The same entries, with the same translations, as a standard text field's menu.
    auto tr = [](const char* text) {
        return QCoreApplication::translate("QWidgetTextControl", text);
    };
    QMenu menu(this);
    if (!isReadOnly()) {
        menu.addAction(tr("&Undo"), this, &TextField::undo)->setEnabled(isUndoAvailable());
        menu.addAction(tr("&Redo"), this, &TextField::redo)->setEnabled(isRedoAvailable());
        menu.addSeparator();
        menu.addAction(tr("Cu&t"), this, &TextField::cut)->setEnabled(hasSelectedText());
    }
    menu.addAction(tr("&Copy"), this, &TextField::copy)->setEnabled(hasSelectedText());
    if (!isReadOnly()) {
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
    if (m_control->InputMethod(event)) {
        event->accept();
    } else {
        event->ignore();
    }
}

QVariant TextField::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (std::optional<QVariant> answer = m_control->InputMethodQuery(query)) return *answer;
    switch (query) {
        case Qt::ImEnabled:
            return !isReadOnly() && isEnabled();
        case Qt::ImHints:
            return int(inputMethodHints() | Qt::ImhMultiLine);
        case Qt::ImCursorRectangle:
            return QRectF(cursorRect().translated(viewport()->pos()));
        case Qt::ImAnchorRectangle: {
            const qsizetype anchor = anchorPosition();
            if (!layoutEngine().IsLaidOut(anchor))
                return QRectF(cursorRect().translated(viewport()->pos()));
            const QRectF rect = layoutEngine().CursorRect(firstVisibleRow(), anchor);
            return rect.translated(TextArea().topLeft() + viewport()->pos());
        }
        case Qt::ImFont:
            return font();
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

}  // namespace kalvex::textfield
