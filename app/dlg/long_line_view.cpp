/*
 * Shows and edits plain text, including very long lines, without a text document behind it. The
 * layout is a list of row starts, m_rows, filled from the front: m_laidOut and m_rowX say where it
 * stopped, so it can resume at any point. What the screen or the cursor needs is laid out on
 * demand, and a timer does the rest in slices while the scroll bar works with an estimate.
 * Painting, hit testing and cursor moves add up the same character advances as the layout and so
 * agree with it. User edits go through Replace, which changes the text, drops the rows from just
 * before the edit and lays out again.
 */
#include "app/dlg/long_line_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kdlg {
namespace {

// The blank around the text, as a plain text edit keeps it.
constexpr qreal kMargin = 4;
// Characters laid out per slice when the layout continues from the event loop: a few
// milliseconds, so a key press never waits long behind it.
constexpr qsizetype kSliceChars = qsizetype(1) << 18;
// Half the maximum, so that adding a position or a small number to it cannot overflow.
constexpr qsizetype kUnbounded = std::numeric_limits<qsizetype>::max() / 2;

// Kerning would move glyphs off the positions the advance table gives them.
QFont PaintFont(const QFont& font) {
    QFont f = font;
    f.setKerning(false);
    return f;
}

// A line ends at \n, \r\n or a lone \r, as pasted text from anywhere may have them.
bool IsLineBreak(QChar c) { return c == u'\n' || c == u'\r'; }

// Advances are whole numbers of 1/64 pixel, 7.5 pixels being 480. Integer sums are exact, so
// adding eight characters at once or one by one gives the same row breaks.
qint32 Fixed(qreal pixels) { return qint32(std::lround(pixels * 64)); }
qreal Pixels(qint64 fixed) { return qreal(fixed) / 64; }

}  // namespace

LongLineView::LongLineView(QWidget* parent) : QAbstractScrollArea(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    ResetMetrics();
}

void LongLineView::setText(const QString& text) {
    m_text = text;
    // The recorded edits hold positions in the old text and mean nothing in the new one.
    m_undo.clear();
    m_redo.clear();
    m_cursor = m_anchor = 0;
    m_preferredX = -1;
    // Before Relayout, which lays out as far as the rows visible at the scroll bar's value.
    verticalScrollBar()->setValue(0);
    Relayout();
    emit textChanged();
}

void LongLineView::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    viewport()->update();
}

void LongLineView::setCursorPosition(qsizetype position, bool keepAnchor) {
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    // Never between the halves of a surrogate pair.
    if (position > 0 && position < m_text.size() && m_text.at(position).isLowSurrogate() &&
        m_text.at(position - 1).isHighSurrogate()) {
        // Goes on in the direction of the move. With a pair at 4 and 5, a step left from 6 asks
        // for 5 and gets 4; a step right from 4 asks for 5 and gets 6.
        position += position < m_cursor ? -1 : 1;
    }
    // m_preferredX is left alone here, because MoveByRows comes through this method and needs it;
    // other callers reset it themselves.
    m_cursor = position;
    if (!keepAnchor) m_anchor = position;
    EnsureCursorVisible();
    ShowCaret();
}

// The anchor is where the selection began and the cursor where it ends, so either may be the
// smaller.
QString LongLineView::selectedText() const {
    const qsizetype start = std::min(m_cursor, m_anchor);
    return m_text.sliced(start, std::max(m_cursor, m_anchor) - start);
}

// The view does not scroll to the cursor at the end of the text, so what the user was looking at
// stays in place.
void LongLineView::selectAll() {
    m_anchor = 0;
    m_cursor = m_text.size();
    viewport()->update();
}

void LongLineView::copy() const {
    if (hasSelectedText()) QGuiApplication::clipboard()->setText(selectedText());
}

void LongLineView::cut() {
    if (m_readOnly || !hasSelectedText()) return;
    copy();
    DeleteSelection();
}

void LongLineView::paste() {
    if (m_readOnly) return;
    const QString pasted = QGuiApplication::clipboard()->text();
    if (!pasted.isEmpty() || hasSelectedText()) InsertText(pasted);
}

void LongLineView::undo() {
    if (m_undo.empty()) return;
    Edit edit = std::move(m_undo.back());
    m_undo.pop_back();
    // Swaps the inserted text back for the removed one, without recording a new edit. "ab" typed
    // at 5 is undone by replacing 5 to 7 with nothing.
    Replace(edit.position, edit.position + edit.inserted.size(), edit.removed, false);
    // After Replace, which puts the cursor behind what it inserted; the selection from before the
    // edit comes back instead.
    m_cursor = edit.cursorBefore;
    m_anchor = edit.anchorBefore;
    m_redo.push_back(std::move(edit));
    EnsureCursorVisible();
}

void LongLineView::redo() {
    if (m_redo.empty()) return;
    Edit edit = std::move(m_redo.back());
    m_redo.pop_back();
    Replace(edit.position, edit.position + edit.removed.size(), edit.inserted, false);
    m_undo.push_back(std::move(edit));
    EnsureCursorVisible();
}

// Lays out the whole text first, so on a long text this is a slow call.
std::vector<qsizetype> LongLineView::rowStarts() {
    LastRow();
    return m_rows;
}

qreal LongLineView::textWidth() const {
    return std::max<qreal>(0, viewport()->width() - 2 * kMargin);
}

qreal LongLineView::advance(qsizetype position) const {
    return Pixels(AdvanceOf(position, StepAt(position)));
}

int LongLineView::firstVisibleRow() const { return verticalScrollBar()->value(); }

// Counts the rows that fit whole: a height of 100 with lines of 16 gives 5. It is at least 1, so
// that paging moves even in a tiny field.
int LongLineView::visibleRows() const {
    return std::max(1, int((viewport()->height() - 2 * kMargin) / LineHeight()));
}

// Layout

qsizetype LongLineView::StepAt(qsizetype position) const {
    // Walks over the text advance by this, so they never stop inside a pair. A surrogate without
    // its partner counts as one character.
    return position + 1 < m_text.size() && m_text.at(position).isHighSurrogate() &&
                   m_text.at(position + 1).isLowSurrogate()
               ? 2
               : 1;
}

// `step` must be what StepAt gives for the position, which has to lie inside the text. Widths are
// measured on first use and kept until ResetMetrics.
qint32 LongLineView::AdvanceOf(qsizetype position, qsizetype step) const {
    const QChar c = m_text.at(position);
    if (c.unicode() < 128) return m_asciiAdvance[c.unicode()];
    auto measure = [&] {
        return Fixed(
            QFontMetricsF(PaintFont(font())).horizontalAdvance(m_text.sliced(position, step)));
    };
    if (step == 1) {
        // A table for the whole basic plane: Chinese text goes as fast as ASCII once seen.
        if (m_bmpAdvance.empty()) m_bmpAdvance.assign(0x10000, -1);
        qint32& advance = m_bmpAdvance[c.unicode()];
        if (advance < 0) advance = measure();
        return advance;
    }
    // A pair lies outside the basic plane and so beyond the table above; its width is kept under
    // its code point.
    const char32_t code = QChar::surrogateToUcs4(c, m_text.at(position + 1));
    auto it = m_advanceCache.constFind(code);
    if (it == m_advanceCache.constEnd()) it = m_advanceCache.insert(code, measure());
    return *it;
}

void LongLineView::ResetMetrics() {
    const QFontMetricsF metrics(PaintFont(font()));
    for (char16_t c = 0; c < 128; ++c) {
        m_asciiAdvance[c] = Fixed(metrics.horizontalAdvance(QChar(c)));
    }
    m_asciiAdvance[u'\n'] = 0;
    // A tab has a fixed width of eight spaces wherever it stands, so the width of a character does
    // not depend on its place in the row.
    m_asciiAdvance[u'\t'] = 8 * m_asciiAdvance[u' '];
    m_asciiAdvance[u'\r'] = 0;
    m_blockAdvance = m_asciiAdvance;
    // 1 << 24 is 262144 pixels, so a block with a line break fails the width test in LayoutSome.
    // Even eight of them make 1 << 27, which fits in 32 bits.
    m_blockAdvance[u'\n'] = m_blockAdvance[u'\r'] = 1 << 24;
    m_advanceCache.clear();
    // Widths measured in the old font go; the table is allocated again at the first character that
    // needs it.
    m_bmpAdvance.clear();
}

// Needed when the width, the font or the whole text changes, since no old row start can then be
// relied on. An edit uses DropRowsFrom instead and keeps the rows above it.
void LongLineView::Relayout() {
    m_rows.assign(1, 0);
    m_laidOut = 0;
    m_rowX = 0;
    m_layoutClosed = false;
    m_layoutWidth = qint64(std::floor(textWidth() * 64));
    // One screen and a little more at once, so that the next paint finds its rows; the timer does
    // the rest.
    LayoutToRow(firstVisibleRow() + visibleRows() + 1);
    if (!LayoutComplete()) m_layoutTimer.start(0, this);
    UpdateScrollBar();
    viewport()->update();
}

// Continues from m_laidOut and stops at whichever comes first: `budget` characters, the end of
// `row` or the character at `position`. Callers pass kUnbounded for the limits they do not need.
void LongLineView::LayoutSome(qsizetype budget, qsizetype row, qsizetype position) {
    const QChar* const text = m_text.constData();
    const qsizetype size = m_text.size();
    const qsizetype stop = std::min({size, m_laidOut + budget, position + 1});
    const size_t rowLimit = size_t(row) + 2;  // the end of `row` is known at rowLimit starts
    const qint64 width = m_layoutWidth;
    qsizetype i = m_laidOut;
    qsizetype start = m_rows.back();
    qint64 x = m_rowX;
    const qint32* const fit = m_blockAdvance.data();
    while (i < stop) {
        // Most of a long line goes eight characters at a time: ASCII that fits on the row as a
        // whole (a line break's advance here is too wide for any row).
        if (stop - i >= 8) {
            const char16_t* p = reinterpret_cast<const char16_t*>(text + i);
            // The OR of the eight is below 128 only if each of them is, so one comparison is
            // enough.
            if ((p[0] | p[1] | p[2] | p[3] | p[4] | p[5] | p[6] | p[7]) < 128) {
                const qint64 block = (fit[p[0]] + fit[p[1]]) + (fit[p[2]] + fit[p[3]]) +
                                     (fit[p[4]] + fit[p[5]]) + (fit[p[6]] + fit[p[7]]);
                // If the whole block fits, no row ends inside it. With a width of 40960 and x at
                // 40000, eight characters of 512 do not fit; one by one, the first ends at 40512
                // and the second starts a new row.
                if (x + block <= width) {
                    x += block;
                    i += 8;
                    continue;
                }
            }
        }
        const char16_t c = text[i].unicode();
        qsizetype step = 1;
        qint32 w;
        if (c < 128) {
            if (c == u'\n' || c == u'\r') {
                // The \r of a \r\n goes with the \n that ends the row.
                if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') {
                    // The look ahead goes by the size of the text, not by `stop`, so a \r\n across
                    // the edge of a slice still makes one break.
                    ++i;
                    continue;
                }
                ++i;
                // The next row starts behind the break, so text that ends in one has an empty last
                // row for the cursor: "a\n" gives the starts 0 and 2.
                m_rows.push_back(i);
                start = i;
                x = 0;
                if (m_rows.size() >= rowLimit) break;
                continue;
            }
            w = m_asciiAdvance[c];
        } else {
            step = StepAt(i);
            w = AdvanceOf(i, step);
        }
        // A row holds at least one character, however narrow the field.
        if (x + w > width && i > start) {
            // The character itself has not been added yet. After the break below, the next call
            // begins with it, on the new row.
            m_rows.push_back(i);
            start = i;
            x = 0;
            if (m_rows.size() >= rowLimit) break;
        }
        x += w;
        i += step;
    }
    // Together with the last entry of m_rows, these two are what the next call needs to go on as
    // if it had never stopped.
    m_laidOut = i;
    m_rowX = x;
    if (i >= size) m_layoutClosed = true;
}

// Afterwards the end of `row` is known too: either the row after it has a start, or the text is
// laid out to its end and `row` may not exist.
void LongLineView::LayoutToRow(qsizetype row) {
    while (qsizetype(m_rows.size()) <= row + 1 && !LayoutComplete()) {
        LayoutSome(kUnbounded, row, kUnbounded);
    }
}

// Has to go past the position itself, because the character there may be the one that opens a new
// row.
void LongLineView::LayoutToPosition(qsizetype position) {
    while (m_laidOut <= position && !LayoutComplete()) LayoutSome(kUnbounded, kUnbounded, position);
}

void LongLineView::DropRowsFrom(qsizetype position) {
    // The row before the edited one may now take the first edited character, so it goes too.
    auto it = std::upper_bound(m_rows.begin(), m_rows.end(), position);
    // With starts 0, 100 and 200 and an edit at 150, the search gives index 2 and so row 0: the
    // layout resumes at 0. The starts that stay lie before the edit and still hold in the new
    // text.
    const qsizetype row = std::max<qsizetype>(0, (it - m_rows.begin()) - 2);
    m_rows.resize(row + 1);
    // The layout resumes at the beginning of the last row kept, which is why its width so far is
    // 0.
    m_laidOut = m_rows.back();
    m_rowX = 0;
    m_layoutClosed = false;
    if (!m_layoutTimer.isActive()) m_layoutTimer.start(0, this);
}

// A position where a row begins belongs to that row, not to the end of the one before: with starts
// 0 and 10, position 10 is in row 1.
qsizetype LongLineView::RowOf(qsizetype position) {
    LayoutToPosition(position);
    const auto it = std::upper_bound(m_rows.begin(), m_rows.end(), position);
    return (it - m_rows.begin()) - 1;
}

// The end includes the row's line break; ContentEnd takes that off. The call may add to m_rows, so
// hold no iterator or reference into it across this.
qsizetype LongLineView::RowEnd(qsizetype row) {
    LayoutToRow(row);
    return row + 1 < qsizetype(m_rows.size()) ? m_rows[row + 1] : m_text.size();
}

qsizetype LongLineView::LastRow() {
    while (!LayoutComplete()) LayoutSome(kUnbounded, kUnbounded, kUnbounded);
    return qsizetype(m_rows.size()) - 1;
}

// Rows not laid out yet are guessed from the average so far. With 101 starts, the last at 8000, a
// row holds 80 characters, and 800 still to come add 10 rows. Before the first row is closed, the
// width of an "n" stands in for the average.
qsizetype LongLineView::EstimatedRows() const {
    const auto known = qsizetype(m_rows.size());
    if (LayoutComplete()) return known;
    const qsizetype closedRows = known - 1;
    const qsizetype perRow =
        closedRows > 0
            ? std::max<qsizetype>(1, m_rows.back() / closedRows)
            : std::max<qsizetype>(1, qsizetype(m_layoutWidth / std::max(1, m_asciiAdvance[u'n'])));
    return known + (m_text.size() - m_laidOut + perRow - 1) / perRow;
}

// The bar counts in rows, and its value is the first visible row. Call this whenever the number of
// known rows or the height changes.
void LongLineView::UpdateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    const qsizetype rows = EstimatedRows();
    const int shown = visibleRows();
    bar->setRange(0, int(std::clamp<qsizetype>(rows - shown, 0, std::numeric_limits<int>::max())));
    bar->setPageStep(shown);
    bar->setSingleStep(1);
}

int LongLineView::LineHeight() const {
    return std::max(1, QFontMetrics(PaintFont(font())).lineSpacing());
}

QRectF LongLineView::TextArea() const {
    return QRectF(viewport()->rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

// Takes off one line break, be it \n, \r\n or \r: a row "ab\r\n" from 0 to 4 ends at 2. A row
// ended by wrapping keeps its end.
qsizetype LongLineView::ContentEnd(qsizetype start, qsizetype end) const {
    if (end > start && m_text.at(end - 1) == u'\n') --end;
    if (end > start && m_text.at(end - 1) == u'\r') --end;
    return end;
}

// The row must be laid out already, as RowOf leaves it, and the position must lie in it. The
// margin is not included.
qreal LongLineView::XOf(qsizetype row, qsizetype position) {
    qint64 x = 0;
    for (qsizetype i = m_rows[row]; i < position;) {
        const qsizetype step = StepAt(i);
        x += AdvanceOf(i, step);
        i += step;
    }
    return Pixels(x);
}

qsizetype LongLineView::HitTest(QPointF point) {
    const qreal y = point.y() - kMargin;
    qsizetype row = firstVisibleRow() + qsizetype(std::floor(y / LineHeight()));
    // A point above the text counts as the first row, and below, one past the end counts as the
    // last.
    row = std::max<qsizetype>(0, row);
    LayoutToRow(row);
    row = std::min(row, qsizetype(m_rows.size()) - 1);
    const qsizetype start = m_rows[row];
    qsizetype end = RowEnd(row);
    end = ContentEnd(start, end);
    qreal x = kMargin;
    for (qsizetype i = start; i < end;) {
        const qsizetype step = StepAt(i);
        const qreal w = Pixels(AdvanceOf(i, step));
        // The cursor goes to the nearer side of a character: with one that spans 20 to 30, a point
        // at 24 gives the place before it and 26 the place after.
        if (point.x() < x + w / 2) return i;
        x += w;
        i += step;
    }
    return end;
}

// Scrolls no further than needed: the cursor's row becomes the first or the last visible one. Row
// 50 with 10 rows shown makes row 41 the first.
void LongLineView::EnsureCursorVisible() {
    const qsizetype row = RowOf(m_cursor);
    QScrollBar* bar = verticalScrollBar();
    const int shown = visibleRows();
    if (row >= bar->maximum() + shown) UpdateScrollBar();  // the estimate fell short
    if (row < bar->value()) {
        bar->setValue(int(row));
    } else if (row >= bar->value() + shown) {
        bar->setValue(int(row - shown + 1));
    }
}

void LongLineView::MoveByRows(qsizetype rows, bool keepAnchor) {
    const qsizetype row = RowOf(m_cursor);
    // A negative value means that no column is being kept, so this move starts from where the
    // cursor is.
    if (m_preferredX < 0) m_preferredX = XOf(row, m_cursor);
    const qreal keepX = m_preferredX;
    qsizetype target = row + rows;
    // Beyond the first row the cursor goes to the start of the text, and beyond the last row to
    // its end.
    if (target < 0) {
        setCursorPosition(0, keepAnchor);
    } else {
        LayoutToRow(target);
        if (target >= qsizetype(m_rows.size())) {
            setCursorPosition(m_text.size(), keepAnchor);
        } else {
            const qsizetype start = m_rows[target];
            qsizetype end = RowEnd(target);
            end = ContentEnd(start, end);
            qsizetype position = start;
            qreal x = 0;
            while (position < end) {
                const qsizetype step = StepAt(position);
                const qreal w = Pixels(AdvanceOf(position, step));
                if (keepX < x + w / 2) break;
                x += w;
                position += step;
            }
            setCursorPosition(position, keepAnchor);
        }
    }
    // Kept at the column where the run of moves began, so that passing through a short row does
    // not pull the cursor left for good.
    m_preferredX = keepX;
}

// Editing

void LongLineView::Replace(qsizetype start, qsizetype end, const QString& inserted, bool recordUndo,
                           bool typed) {
    // Recorded before the text changes, because the entry needs the removed text and the old
    // cursor and anchor.
    if (recordUndo) {
        // Characters typed one after the other undo together, as in other text fields.
        Edit* last = m_undo.empty() ? nullptr : &m_undo.back();
        if (typed && last && last->typed && start == end && last->removed.isEmpty() &&
            start == last->position + last->inserted.size()) {
            // The entry keeps the cursor from before its first character, so one undo takes back
            // the whole run. Moving the cursor elsewhere or replacing a selection starts a new
            // entry.
            last->inserted += inserted;
        } else {
            m_undo.push_back(
                {start, m_text.sliced(start, end - start), inserted, m_cursor, m_anchor, typed});
        }
        // A new edit shifts the text under the undone ones, so their positions no longer fit.
        m_redo.clear();
    }
    m_text.replace(start, end - start, inserted);
    m_cursor = m_anchor = start + inserted.size();
    m_preferredX = -1;
    // The text must have changed already, and the rows must go before anything asks for one: the
    // old starts behind the edit may even lie past the end of the text.
    DropRowsFrom(start);
    LayoutToRow(firstVisibleRow() + visibleRows() + 1);
    UpdateScrollBar();
    ShowCaret();
    emit textChanged();
}

// Puts the text in place of the selection, or at the cursor when there is none. Typing, pasting
// and deleting come through here and so can be undone.
void LongLineView::InsertText(const QString& inserted, bool typed) {
    const qsizetype start = std::min(m_cursor, m_anchor);
    Replace(start, std::max(m_cursor, m_anchor), inserted, true, typed);
    EnsureCursorVisible();
}

void LongLineView::DeleteSelection() { InsertText(QString()); }

// Events

void LongLineView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QFont font = PaintFont(this->font());
    painter.setFont(font);
    const qreal ascent = QFontMetricsF(font).ascent();
    const int lineHeight = LineHeight();
    const qsizetype top = firstVisibleRow();
    // One more than fits, to include the row cut off at the bottom.
    const qsizetype count = (viewport()->height() - qsizetype(kMargin)) / lineHeight + 1;
    LayoutToRow(top + count);

    const qsizetype selStart = std::min(m_cursor, m_anchor);
    const qsizetype selEnd = std::max(m_cursor, m_anchor);
    const QColor textColor = palette().color(QPalette::Text);
    const QColor selectedColor = palette().color(QPalette::HighlightedText);
    const QColor highlight = palette().color(QPalette::Highlight);
    const qreal newlineMark = Pixels(m_asciiAdvance[u' ']);

    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype row = top + k;
        if (row >= qsizetype(m_rows.size())) break;
        const qsizetype start = m_rows[row];
        const qsizetype end = RowEnd(row);
        const qreal y = kMargin + k * lineHeight;
        qreal x = kMargin;
        // Runs of characters drawn at once: broken at tabs, line breaks, the edges of the
        // selection and between ASCII and the rest (another font may draw those).
        qsizetype runStart = start;
        qreal runX = x;
        // `x` must still be the right edge of the run when this is called, since the highlight's
        // width comes from it. Tabs and line breaks get the highlight but no glyph.
        auto flush = [&](qsizetype runEnd, bool selected) {
            if (runEnd <= runStart) return;
            if (selected) painter.fillRect(QRectF(runX, y, x - runX, lineHeight), highlight);
            const QChar first = m_text.at(runStart);
            if (first != u'\t' && !IsLineBreak(first)) {
                painter.setPen(selected ? selectedColor : textColor);
                painter.drawText(QPointF(runX, y + ascent),
                                 m_text.sliced(runStart, runEnd - runStart));
            }
        };
        for (qsizetype i = start; i < end;) {
            const QChar c = m_text.at(i);
            const qsizetype step = StepAt(i);
            const bool selected = i >= selStart && i < selEnd;
            const bool special = c == u'\t' || IsLineBreak(c);
            if (i > runStart) {
                // The first character speaks for the whole run, since a run is broken as soon as
                // one of these properties changes.
                const QChar prev = m_text.at(runStart);
                const bool prevSelected = runStart >= selStart && runStart < selEnd;
                const bool prevSpecial = prev == u'\t' || IsLineBreak(prev);
                if (selected != prevSelected || special || prevSpecial ||
                    (c.unicode() < 128) != (prev.unicode() < 128)) {
                    flush(i, prevSelected);
                    runStart = i;
                    runX = x;
                }
            }
            // The \r of a \r\n gets no width, so a selected line break shows a single mark, as
            // wide as a space.
            const bool crBeforeLf = c == u'\r' && i + 1 < end && m_text.at(i + 1) == u'\n';
            x += IsLineBreak(c) ? (crBeforeLf ? 0 : newlineMark) : Pixels(AdvanceOf(i, step));
            i += step;
        }
        flush(end, runStart >= selStart && runStart < selEnd);
    }

    if (hasFocus() && m_caretShown) {
        const qsizetype row = RowOf(m_cursor);
        // The cursor may be scrolled out of view; then no caret is drawn.
        if (row >= top && row < top + count) {
            const qreal cx = kMargin + XOf(row, m_cursor);
            const qreal cy = kMargin + (row - top) * lineHeight;
            painter.fillRect(QRectF(cx, cy, 1, lineHeight), textColor);
        }
    }
}

void LongLineView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Only the width decides where rows break. It is compared in the units Relayout stored, so a
    // change of height alone keeps the layout.
    if (qint64(std::floor(textWidth() * 64)) != m_layoutWidth) {
        Relayout();
    } else {
        UpdateScrollBar();
    }
}

void LongLineView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Before Relayout, which adds up these widths.
        ResetMetrics();
        Relayout();
    }
}

// Nothing is shifted on the screen: the first visible row is read from the bar at each paint, so a
// repaint is enough.
void LongLineView::scrollContentsBy(int, int) { viewport()->update(); }

void LongLineView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_blinkTimer.timerId()) {
        m_caretShown = !m_caretShown;
        viewport()->update();
        return;
    }
    if (event->timerId() != m_layoutTimer.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    // One slice per timer event, so that key presses and paints come in between. The scroll bar's
    // range is then set from a better estimate.
    LayoutSome(kSliceChars, kUnbounded, kUnbounded);
    if (LayoutComplete()) m_layoutTimer.stop();
    UpdateScrollBar();
}

void LongLineView::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const qsizetype row = [&] { return RowOf(m_cursor); }();
    auto rowEndForCaret = [&](qsizetype r) {
        // RowEnd comes first, as it lays out as far as the row whose start is read next.
        const qsizetype end = RowEnd(r);
        return ContentEnd(m_rows[r], end);
    };

    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo)) {
        redo();
    } else {
        switch (event->key()) {
            case Qt::Key_Left:
                // With a selection and no Shift, the key drops the selection at its edge instead
                // of moving on: for 3 to 7, Left gives 3 and Right gives 7.
                setCursorPosition(
                    !shift && hasSelectedText() ? std::min(m_cursor, m_anchor) : m_cursor - 1,
                    shift);
                break;
            case Qt::Key_Right:
                setCursorPosition(
                    !shift && hasSelectedText() ? std::max(m_cursor, m_anchor) : m_cursor + 1,
                    shift);
                break;
            case Qt::Key_Up:
                MoveByRows(-1, shift);
                // The vertical moves return here, past the reset of m_preferredX below; otherwise
                // the kept column would be lost after each key.
                return;
            case Qt::Key_Down:
                MoveByRows(1, shift);
                return;
            case Qt::Key_PageUp:
                MoveByRows(-visibleRows(), shift);
                return;
            case Qt::Key_PageDown:
                MoveByRows(visibleRows(), shift);
                return;
            case Qt::Key_Home:
                setCursorPosition(ctrl ? 0 : m_rows[row], shift);
                break;
            case Qt::Key_End:
                setCursorPosition(ctrl ? m_text.size() : rowEndForCaret(row), shift);
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Kept by the field either way: a line break when editable, nothing otherwise.
                if (!m_readOnly) InsertText(QStringLiteral("\n"));
                break;
            case Qt::Key_Backspace:
                if (m_readOnly) break;
                if (!hasSelectedText() && m_cursor > 0) {
                    // Both halves of a surrogate pair go together, as half of one would be no
                    // character.
                    const qsizetype back = m_cursor >= 2 &&
                                                   m_text.at(m_cursor - 1).isLowSurrogate() &&
                                                   m_text.at(m_cursor - 2).isHighSurrogate()
                                               ? 2
                                               : 1;
                    // With nothing selected, the character before the cursor becomes the selection
                    // that is then deleted.
                    m_anchor = m_cursor - back;
                }
                DeleteSelection();
                break;
            case Qt::Key_Delete:
                if (m_readOnly) break;
                if (!hasSelectedText() && m_cursor < m_text.size())
                    m_anchor = m_cursor + StepAt(m_cursor);
                DeleteSelection();
                break;
            default: {
                const QString text = event->text();
                // Shift is allowed, since it makes capitals. Control codes are not printable and
                // so are not inserted.
                const bool typed = !text.isEmpty() && text[0].isPrint() &&
                                   !(event->modifiers() &
                                     (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
                if (!typed || m_readOnly) {
                    event->ignore();  // Escape and the rest go on to the dialog
                    return;
                }
                InsertText(text, true);
                break;
            }
        }
    }
    m_preferredX = -1;
    event->accept();
}

void LongLineView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_dragging = true;
    // With Shift held, the anchor stays and the click extends the selection.
    setCursorPosition(HitTest(event->position()), event->modifiers() & Qt::ShiftModifier);
    m_preferredX = -1;
}

void LongLineView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) return;
    QScrollBar* bar = verticalScrollBar();
    // Dragging past an edge scrolls on.
    if (event->position().y() < 0) bar->setValue(bar->value() - 1);
    if (event->position().y() > viewport()->height()) bar->setValue(bar->value() + 1);
    // After the scrolling, so that the hit is tested against the rows now shown. The anchor stays
    // where the button went down.
    m_cursor = HitTest(event->position());
    ShowCaret();
}

void LongLineView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_dragging = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Holds on systems with a separate clipboard for the selection, such as X11, where the middle
    // button pastes it.
    if (hasSelectedText() && clipboard->supportsSelection()) {
        clipboard->setText(selectedText(), QClipboard::Selection);
    }
}

void LongLineView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A word here is a run without white space: a whole Base64 token or key number.
    const qsizetype at = HitTest(event->position());
    // Line breaks count as white space, so the run goes across wrapped rows but not from one line
    // into the next.
    qsizetype start = at;
    qsizetype end = at;
    while (start > 0 && !m_text.at(start - 1).isSpace()) --start;
    while (end < m_text.size() && !m_text.at(end).isSpace()) ++end;
    m_anchor = start;
    m_cursor = end;
    viewport()->update();
}

void LongLineView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    ShowCaret();
}

void LongLineView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    m_blinkTimer.stop();
    // paintEvent draws the caret only with the focus, so this repaint takes it away.
    viewport()->update();
}

// Called after moves and edits: the caret shows at once and its blinking starts afresh, so it does
// not vanish while the user types.
void LongLineView::ShowCaret() {
    m_caretShown = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flashTime > 0) {
        // The flash time covers one showing and one hiding, so 1000 ms toggles the caret every
        // 500. With a time of 0 it stays on.
        m_blinkTimer.start(flashTime / 2, this);
    } else {
        m_blinkTimer.stop();
    }
    viewport()->update();
}

void LongLineView::contextMenuEvent(QContextMenuEvent* event) {
    // The same entries, and with the same translations, as a standard text field's menu.
    auto tr = [](const char* text) {
        return QCoreApplication::translate("QWidgetTextControl", text);
    };
    QMenu menu(this);
    if (!m_readOnly) {
        // Whether an entry is enabled is decided once, as the menu opens.
        menu.addAction(tr("&Undo"), this, &LongLineView::undo)->setEnabled(isUndoAvailable());
        menu.addAction(tr("&Redo"), this, &LongLineView::redo)->setEnabled(!m_redo.empty());
        menu.addSeparator();
        menu.addAction(tr("Cu&t"), this, &LongLineView::cut)->setEnabled(hasSelectedText());
    }
    menu.addAction(tr("&Copy"), this, &LongLineView::copy)->setEnabled(hasSelectedText());
    if (!m_readOnly) {
        menu.addAction(tr("&Paste"), this, &LongLineView::paste)
            ->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
        menu.addAction(tr("Delete"), this, &LongLineView::DeleteSelection)
            ->setEnabled(hasSelectedText());
    }
    menu.addSeparator();
    menu.addAction(tr("Select All"), this, &LongLineView::selectAll)->setEnabled(!m_text.isEmpty());
    menu.exec(event->globalPos());
}

void LongLineView::inputMethodEvent(QInputMethodEvent* event) {
    // Only finished text is taken in; what is still being composed is not shown here. It counts as
    // typed, so it joins the undo entry of the characters before it.
    if (!m_readOnly && !event->commitString().isEmpty()) InsertText(event->commitString(), true);
    event->accept();
}

QVariant LongLineView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            return !m_readOnly;
        case Qt::ImCursorRectangle: {
            // RowOf may lay out more rows to find the cursor's, which changes the cached layout
            // but not the text.
            auto* self = const_cast<LongLineView*>(this);
            const qsizetype row = self->RowOf(m_cursor);
            const QPointF at(kMargin + self->XOf(row, m_cursor),
                             kMargin + (row - firstVisibleRow()) * LineHeight());
            // The position is worked out in the viewport and has to be given in the widget's own
            // coordinates.
            return QRectF(viewport()->mapToParent(at.toPoint()), QSizeF(1, LineHeight()));
        }
        case Qt::ImFont:
            return font();
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

}  // namespace kdlg
