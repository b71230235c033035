// SPDX-License-Identifier: MIT
#include "textfield/text_layout_engine.h"

#include <algorithm>
#include <cmath>

#include "layout_cache.h"
#include "paragraph_shaper.h"
#include "row_painter.h"
#include "row_table.h"
#include "text_units.h"

namespace kalvex::textfield {

// The parts, each about one job: the shaping every layout shares, the row table, the cache of
// laid-out rows and the painter. What is left here is the geometry inside a row.
struct TextLayoutEngine::Impl {
    // The order of these members matters: each one is built from those above it, and they are
    // constructed in this order and destroyed in the reverse.
    ParagraphShaper shaper;
    RowTable rows{shaper};
    LayoutCache cache{rows, shaper};
    RowPainter painter{rows, cache, shaper};

    Impl() {
        // A paragraph laid out to find its rows is offered to the cache, so that the work can
        // serve drawing and caret queries too. The lambda keeps `this`, so an Impl must stay at
        // its address, as it does behind the engine's unique_ptr.
        rows.SetParagraphSink(
            [this](qsizetype start, qsizetype end, std::unique_ptr<QTextLayout> layout) {
                cache.OfferParagraph(start, end, std::move(layout));
            });
    }

    // Drops what was derived from the old text, font or width. Callers put the new value into the
    // shaper first, because the rows are built anew from it.
    void Restart() {
        rows.Restart();
        cache.Clear();
        shaper.ForgetDirections();
    }

    // Moves one step left or right as seen on screen, which in right-to-left text is the opposite
    // of the order in the string. QTextLayout does this within a paragraph; the steps between
    // paragraphs are worked out below.
    qsizetype Move(qsizetype position, bool left) {
        position = std::clamp<qsizetype>(position, 0, shaper.Size());
        const qsizetype row = rows.RowNear(position);
        const qsizetype first = std::max(rows.RunBegin(row), row - 1);
        // The layout holds the rows on both sides, so QTextLayout crosses rows itself.
        const qsizetype paragraph = rows.ParagraphOf(rows.Start(row));
        // The row before is included only if it belongs to the same paragraph. With a paragraph
        // starting at 10 on row 3 and row 2 starting at 6, the layout begins at row 3.
        const qsizetype from = rows.Start(first) >= paragraph ? first : row;
        const RowLayout& covering = cache.Covering(from, row + 1, 0);
        // The layout counts from its own first character, so positions are shifted on the way in
        // and back again on the way out.
        const int at = int(position - covering.start);
        const int moved = left ? covering.layout->leftCursorPosition(at)
                               : covering.layout->rightCursorPosition(at);
        if (moved != at) return covering.start + moved;
        // At the paragraph's visual edge: on to the neighbouring paragraph.
        const bool rtl = shaper.RightToLeft(paragraph);
        // True when the step goes towards the end of the text: right in a left-to-right paragraph,
        // left in a right-to-left one.
        const bool forward = !left != rtl;
        if (forward) {
            // In "ab\ncd", a step forward from 2, where the content of the row ends, goes to 3,
            // past the break; a step back from 3 returns to 2. At either end of the text the
            // position stays as it is.
            const qsizetype rowEnd = rows.End(row);
            return rowEnd > position && rows.ContentEnd(row) == position ? rowEnd : position;
        }
        if (position == paragraph && paragraph > 0)
            return paragraph - BreakLengthBefore(shaper.Text(), paragraph);
        return position;
    }
};

TextLayoutEngine::TextLayoutEngine() : d(std::make_unique<Impl>()) { SetFont(QFont()); }

TextLayoutEngine::~TextLayoutEngine() = default;

void TextLayoutEngine::SetText(const QString* text) {
    d->shaper.SetText(text);
    d->Restart();
}

// Unlike SetText this does not restart, so rows and layouts that the edit leaves valid can be
// kept. The shaper is told first, as the row table and the cache build on it.
void TextLayoutEngine::TextReplaced(qsizetype position, qsizetype removed, qsizetype added) {
    d->shaper.TextReplaced(position);
    d->rows.TextReplaced(position, removed, added);
    d->cache.TextReplaced(position, removed, added);
}

void TextLayoutEngine::SetFont(const QFont& font) {
    d->shaper.SetFont(font);
    d->Restart();
}

void TextLayoutEngine::SetWidth(qreal width) {
    // The field sets the width on every resize, even when only its height changed; without this
    // test each of those would throw away all rows.
    if (width == d->shaper.Width()) return;
    d->shaper.SetWidth(width);
    d->Restart();
}

qreal TextLayoutEngine::Width() const { return d->shaper.Width(); }

bool TextLayoutEngine::IsParagraphBreak(QChar c) { return kalvex::textfield::IsParagraphBreak(c); }

bool TextLayoutEngine::IsComplete() const { return d->rows.IsComplete(); }

bool TextLayoutEngine::LayoutSome(double budgetMs) { return d->rows.LayoutFor(budgetMs); }

void TextLayoutEngine::EnsureRow(qsizetype row) { d->rows.EnsureFollowing(d->rows.Clamp(row), 1); }

void TextLayoutEngine::EnsurePosition(qsizetype position) { d->rows.EnsurePosition(position); }

// Lets a caller find out before asking for geometry, so that a caret far down the text does not
// cause layout just to learn that it is off screen.
bool TextLayoutEngine::IsLaidOut(qsizetype position) const { return d->rows.IsLaidOut(position); }

qsizetype TextLayoutEngine::KnownRows() const { return d->rows.Count(); }

qsizetype TextLayoutEngine::EstimatedRows() const { return d->rows.EstimatedCount(); }

qsizetype TextLayoutEngine::RowStart(qsizetype row) { return d->rows.Start(d->rows.Clamp(row)); }

qsizetype TextLayoutEngine::RowEnd(qsizetype row) { return d->rows.End(d->rows.Clamp(row)); }

// Stops before the paragraph break, where RowEnd goes past it: the first row of "ab\ncd" has its
// content end at 2 and its end at 3. Where a row wrapped, the two are equal.
qsizetype TextLayoutEngine::RowContentEnd(qsizetype row) {
    return d->rows.ContentEnd(d->rows.Clamp(row));
}

qsizetype TextLayoutEngine::RowOf(qsizetype position) { return d->rows.RowOf(position); }

qsizetype TextLayoutEngine::RowNear(qsizetype position) { return d->rows.RowNear(position); }

// A row number is good only while this value stays the same, since laying out more text can number
// the rows anew. To remember a place for longer, keep a position in the text.
quint64 TextLayoutEngine::RowNumbering() const { return d->rows.Numbering(); }

qsizetype TextLayoutEngine::ShownRow(qsizetype row) { return d->rows.ShownRow(row); }

bool TextLayoutEngine::IsAfterLastRow(qsizetype row) const { return d->rows.IsAfterLastRow(row); }

TextLayoutEngine::RowStep TextLayoutEngine::StepRows(qsizetype position, qsizetype rows) {
    RowTable& table = d->rows;
    for (int attempt = 0;; ++attempt) {
        // Read before RowNear, because both that call and Clamp may lay out rows and so change the
        // numbering. The loop makes at most three passes and takes the third as it comes.
        const quint64 numbering = table.Numbering();
        const qsizetype row = table.RowNear(position);
        const qsizetype target = std::max<qsizetype>(0, row + rows);
        const qsizetype reached = table.Clamp(target);
        // Numbered anew on the way (the rows from the start met far rows): `row` is another
        // row now. Once more from the position, which holds; by then the numbers do too.
        if (table.Numbering() != numbering && attempt < 2) continue;
        // A step that runs off the text gives the nearest row and `reached` false: from row 3, -5
        // rows gives the start of row 0, and with 10 rows in all, +4 from row 8 gives the start of
        // row 9.
        return {table.Start(reached), row + rows >= 0 && reached == target};
    }
}

// Lays out the whole text first, so its cost grows with the length of the text.
std::vector<qsizetype> TextLayoutEngine::AllRowStarts() {
    while (!d->rows.IsComplete()) d->rows.LayoutChunk();
    return d->rows.Starts();
}

qsizetype TextLayoutEngine::LinesLaidOut() const { return d->shaper.LinesLaidOut(); }

int TextLayoutEngine::RowHeight() const { return d->shaper.RowHeight(); }

qreal TextLayoutEngine::CursorToX(qsizetype row, qsizetype position) {
    row = d->rows.Clamp(row);
    // A position on or past the paragraph break is measured at the end of the row's content.
    position = std::clamp(position, d->rows.Start(row), d->rows.ContentEnd(row));
    const auto [covering, line] = d->cache.LineOf(row);
    return line.cursorToX(int(position - covering->start));
}

qsizetype TextLayoutEngine::XToCursor(qsizetype row, qreal x) {
    row = d->rows.Clamp(row);
    const auto [covering, line] = d->cache.LineOf(row);
    const qsizetype position =
        covering->start + line.xToCursor(x, QTextLine::CursorBetweenCharacters);
    // The nearest gap between characters is kept within this row, so a point far to the right
    // gives the end of its content and never a place beyond the break.
    return std::clamp(position, d->rows.Start(row), d->rows.ContentEnd(row));
}

QList<QGlyphRun> TextLayoutEngine::GlyphRuns(qsizetype row) {
    row = d->rows.Clamp(row);
    const auto [covering, line] = d->cache.LineOf(row);
    QList<QGlyphRun> runs = line.glyphRuns();
    // The covering layout may hold several rows, with glyphs placed from its top. Taking off the
    // line's y makes them relative to their own row: a glyph at 52 in a line at 40 comes out at
    // 12.
    const qreal top = line.y();
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& p : positions) p.ry() -= top;
        run.setPositions(positions);
    }
    return runs;
}

qsizetype TextLayoutEngine::MoveLeft(qsizetype position) { return d->Move(position, true); }

qsizetype TextLayoutEngine::MoveRight(qsizetype position) { return d->Move(position, false); }

qsizetype TextLayoutEngine::VisualRowStart(qsizetype row) {
    return d->rows.Start(d->rows.Clamp(row));
}

qsizetype TextLayoutEngine::VisualRowEnd(qsizetype row) {
    row = d->rows.Clamp(row);
    const qsizetype end = d->rows.ContentEnd(row);
    // A row that wrapped after a space: End stops before that space, as Qt's own fields do.
    if (end == d->rows.End(row) && row + 1 < d->rows.KnownEnd(row) && end > d->rows.Start(row) &&
        d->shaper.At(end - 1).isSpace())
        return end - 1;
    return end;
}

void TextLayoutEngine::Draw(QPainter* painter, QPointF topLeft, qsizetype firstRow, qreal height,
                            qsizetype selectionStart, qsizetype selectionEnd,
                            const QPalette& palette, qsizetype cursor, const Preedit& preedit,
                            std::span<const MarkedRange> marks) {
    d->painter.Draw(painter, topLeft, firstRow, height, selectionStart, selectionEnd, palette,
                    cursor, preedit, marks);
}

qsizetype TextLayoutEngine::PreeditOffsetAt(qsizetype firstRow, QPointF point,
                                            const Preedit& preedit) {
    return d->painter.PreeditOffsetAt(firstRow, point, preedit);
}

// Measured from the top left of `firstRow`: with rows 20 high, a caret on row 7 and firstRow 5
// gives y 40. A row above firstRow gives a negative y.
QRectF TextLayoutEngine::CursorRect(qsizetype firstRow, qsizetype position) {
    const qsizetype row = RowNear(position);
    return QRectF(CursorToX(row, position), qreal(row - firstRow) * d->shaper.RowHeight(), 1,
                  d->shaper.RowHeight());
}

QRectF TextLayoutEngine::CharacterRect(qsizetype firstRow, qsizetype position) {
    const qsizetype row = RowNear(position);
    const qsizetype end = d->rows.ContentEnd(row);
    qsizetype next = position + 1;
    // A surrogate pair is one character, so its right edge lies after the second half. The size
    // test comes first and keeps At within the text.
    if (next < d->shaper.Size() && d->shaper.At(position).isHighSurrogate() &&
        d->shaper.At(next).isLowSurrogate())
        ++next;
    // On a paragraph break `next` falls back to `position`, giving a rectangle of no width. The
    // inner max keeps `next` from going in front of `position` when that lies past the content.
    next = std::min(next, std::max(end, position));
    const qreal x1 = CursorToX(row, position);
    const qreal x2 = CursorToX(row, next);
    // In right-to-left text the next position lies to the left, hence the smaller x and the
    // absolute width.
    return QRectF(std::min(x1, x2), qreal(row - firstRow) * d->shaper.RowHeight(),
                  std::abs(x2 - x1), d->shaper.RowHeight());
}

}  // namespace kalvex::textfield
