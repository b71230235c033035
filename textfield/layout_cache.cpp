// SPDX-License-Identifier: MIT
#include "layout_cache.h"

#include <algorithm>

#include "paragraph_shaper.h"
#include "row_table.h"
#include "text_units.h"

namespace kalvex::textfield {
namespace {

// Rows laid out past the last row a layout uses, so that its line breaks are the table's (a
// row's break depends on the words after it).
constexpr qsizetype kLookAheadRows = 2;
constexpr size_t kCachedLayouts = 6;
// The most characters a layout takes for its spare rows.
constexpr qsizetype kMaxSpareChars = 3000;
// Look-ahead enough for a word many rows long.
constexpr qsizetype kMostLookAheadRows = 64;
// Starts tried before the first row when a layout's lines are not the table's rows.
constexpr qsizetype kStartsTried = 8;
// Whole paragraphs offered by the row table that are kept until asked for.
constexpr size_t kOfferedParagraphs = 8;

}  // namespace

RowLayout& LayoutCache::Covering(qsizetype first, qsizetype last, qsizetype spare) {
    ForgetRenumbered();
    PlaceMoved();
    for (auto it = m_layouts.begin(); it != m_layouts.end(); ++it) {
        const RowLayout& cached = **it;
        if (!cached.moved && cached.usableFrom <= first && cached.firstRow + cached.rows > last) {
            std::rotate(it, it + 1, m_layouts.end());
            return *m_layouts.back();
        }
    }
    RowTable& rows = m_rows;
    const qsizetype paragraph = rows.ParagraphOf(rows.Start(first));
    const qsizetype asked = last;
    last += spare;
    // Clip to the paragraph's rows.
    rows.EnsureFollowing(first, last + 1 + kLookAheadRows - first);
    const qsizetype nextParagraph = rows.NextParagraphAfter(rows.Start(first));
    qsizetype paragraphEnd = m_shaper.Size();
    // The paragraph's last known row (its last row, once its end is known).
    qsizetype paragraphLast = rows.KnownEnd(first) - 1;
    if (nextParagraph >= 0) {
        paragraphEnd = nextParagraph - BreakLengthBefore(m_shaper.Text(), nextParagraph);
        paragraphLast = rows.FirstRowFrom(nextParagraph) - 1;
    }
    // The paragraph's layout serves when it has a line for each row asked in the paragraph.
    if (std::unique_ptr<RowLayout> whole = TakeParagraph(paragraph, paragraphEnd);
        whole && whole->firstRow + whole->rows > std::min(asked, paragraphLast))
        return Keep(std::move(whole));
    last = std::min(last, paragraphLast);
    last = std::min(last, rows.KnownEnd(first) - 1);
    // Spare rows only while the layout stays short: QTextLayout cuts runs into items of
    // 4096 characters, which may split a grapheme cluster, and a short layout is quick.
    auto span = [&](qsizetype lastRow) {
        const qsizetype endRow = std::min(lastRow + 1 + kLookAheadRows, rows.KnownEnd(first) - 1);
        return rows.Start(endRow) - rows.Start(std::max(rows.RunBegin(first), first - 1));
    };
    while (last > asked && span(last) > kMaxSpareChars) --last;

    // One row before, in the same paragraph, gives the runs that go on into the first row
    // their start, so that the caret at a row's start is placed as in the whole paragraph.
    const auto canStepBack = [&](qsizetype row) {
        return row > rows.RunBegin(row) && rows.Start(row - 1) >= paragraph;
    };
    if (canStepBack(first)) --first;
    auto made = std::make_unique<RowLayout>();
    made->paragraph = paragraph;
    made->rtl = m_shaper.RightToLeft(paragraph);
    bool same = LayFrom(*made, first, last, paragraphEnd);
    // Where shaping joins across a row's start (a run of Arabic with no space, broken by
    // width), the breaks depend on where the layout starts: look for the start the table's own
    // layout had among the rows before.
    for (qsizetype from = first, tries = 0; !same && tries < kStartsTried && canStepBack(from);
         ++tries)
        same = LayFrom(*made, --from, last, paragraphEnd);
    return Keep(std::move(made));
}

bool LayoutCache::LayFrom(RowLayout& made, qsizetype first, qsizetype last,
                          qsizetype paragraphEnd) {
    RowTable& rows = m_rows;
    made.start = rows.Start(first);
    made.firstRow = first;
    made.usableFrom = made.start == made.paragraph ? first : first + 1;
    made.rows = last - first + 1;
    made.layout = std::make_unique<QTextLayout>();
    for (qsizetype lookAhead = kLookAheadRows;; lookAhead *= 2) {
        rows.EnsureFollowing(first, last + lookAhead + 1 - first);
        const qsizetype endRow = last + 1 + lookAhead;
        const qsizetype end = endRow < rows.KnownEnd(first)
                                  ? std::min(rows.Start(endRow), paragraphEnd)
                                  : paragraphEnd;
        const int lines = m_shaper.Lay(*made.layout, made.start, end, made.paragraph);
        made.end = end;
        // The lines must be the table's rows; more look-ahead settles a break that depends on
        // a long word after it, but no amount settles one that depends on where this starts.
        if (lines >= made.rows && LinesAreRows(*made.layout, made.start, first, made.rows))
            return true;
        if (end >= paragraphEnd || lookAhead >= kMostLookAheadRows) return false;
    }
}

RowLayout& LayoutCache::Keep(std::unique_ptr<RowLayout> made) {
    ForgetRenumbered();
    if (m_layouts.size() >= kCachedLayouts) m_layouts.erase(m_layouts.begin());
    m_layouts.push_back(std::move(made));
    return *m_layouts.back();
}

bool LayoutCache::LinesAreRows(const QTextLayout& layout, qsizetype start, qsizetype firstRow,
                               qsizetype rows) const {
    for (qsizetype i = 1; i <= rows && i < layout.lineCount(); ++i) {
        if (firstRow + i >= m_rows.KnownEnd(firstRow) ||
            start + layout.lineAt(int(i)).textStart() != m_rows.Start(firstRow + i))
            return false;
    }
    return true;
}

void LayoutCache::OfferParagraph(qsizetype start, qsizetype end,
                                 std::unique_ptr<QTextLayout> layout) {
    if (m_paragraphs.size() >= kOfferedParagraphs) m_paragraphs.pop_front();
    m_paragraphs.push_back({start, end, std::move(layout)});
}

std::unique_ptr<RowLayout> LayoutCache::TakeParagraph(qsizetype paragraph, qsizetype end) {
    const auto offered = std::find_if(m_paragraphs.begin(), m_paragraphs.end(), [&](auto& p) {
        return p.start == paragraph && p.end == end;
    });
    if (offered == m_paragraphs.end()) return nullptr;
    std::unique_ptr<QTextLayout> layout = std::move(offered->layout);
    m_paragraphs.erase(offered);
    // Its lines are the paragraph's rows in the table, unless these were laid out again since.
    const qsizetype first = m_rows.FirstRowFrom(paragraph);
    const int lines = layout->lineCount();
    if (lines == 0 || first >= m_rows.KnownEnd(first) || m_rows.Start(first) != paragraph ||
        !LinesAreRows(*layout, paragraph, first, lines - 1))
        return nullptr;
    auto made = std::make_unique<RowLayout>();
    made->start = paragraph;
    made->firstRow = first;
    made->usableFrom = first;
    made->rows = lines;
    made->end = end;
    made->paragraph = paragraph;
    made->rtl = m_shaper.RightToLeft(paragraph);
    made->layout = std::move(layout);
    return made;
}

LayoutCache::RowLine LayoutCache::LineOf(qsizetype row) {
    RowLayout& covering = Covering(row, row, kGeometryRows);
    // A layout whose breaks no start tried could make the table's has a line for each row
    // nonetheless, though not always at the row's place: the nearest line stands in for one
    // it lacks.
    const int line = int(std::clamp<qsizetype>(row - covering.firstRow, 0,
                                               std::max(covering.layout->lineCount(), 1) - 1));
    return {&covering, covering.layout->lineAt(line)};
}

void LayoutCache::TextReplaced(qsizetype position, qsizetype removed, qsizetype added) {
    m_paragraphs.clear();
    ForgetRenumbered();
    std::erase_if(m_layouts, [&](const std::unique_ptr<RowLayout>& cached) {
        if (cached->paragraph > position + removed) {
            // A later paragraph: its text is as it was, only further on; so are its rows, under
            // numbers that the edit may have changed.
            cached->start += added - removed;
            cached->end += added - removed;
            cached->paragraph += added - removed;
            cached->moved = true;
            return false;
        }
        // A layout's last row must end before the open row the edit left (the row table's last
        // kept row, whose end is laid out again).
        return cached->moved || cached->end > position ||
               cached->firstRow + cached->rows > m_rows.KnownEnd(cached->firstRow) - 1 ||
               m_shaper.RightToLeft(cached->paragraph) != cached->rtl;
    });
}

void LayoutCache::PlaceMoved() {
    std::erase_if(m_layouts, [&](const std::unique_ptr<RowLayout>& cached) {
        if (!cached->moved) return false;
        RowLayout& moved = *cached;
        if (!m_rows.IsLaidOut(moved.start)) return false;  // not yet: kept for when it is
        const qsizetype first = m_rows.FirstRowFrom(moved.start);
        if (first >= m_rows.KnownEnd(first) || m_rows.Start(first) != moved.start ||
            m_shaper.RightToLeft(moved.paragraph) != moved.rtl)
            return true;
        // Every line it uses must still be a row of the table, as when it was made.
        if (!LinesAreRows(*moved.layout, moved.start, first, moved.rows)) return true;
        moved.usableFrom += first - moved.firstRow;
        moved.firstRow = first;
        moved.moved = false;
        return false;
    });
}

void LayoutCache::ForgetRenumbered() {
    if (m_numbering == m_rows.Numbering()) return;
    m_numbering = m_rows.Numbering();
    m_layouts.clear();  // offered paragraphs are found by position, and hold
}

}  // namespace kalvex::textfield
