// SPDX-License-Identifier: MIT
// QTextLayouts of a few stretches of rows, kept for drawing, hit tests, the caret and moves, so
// that these never shape more than the rows they touch and, as the view scrolls or the caret
// moves, reuse what they shaped last.
#pragma once

#include <QTextLayout>
#include <deque>
#include <memory>
#include <vector>

namespace kalvex::textfield {

class ParagraphShaper;
class RowTable;

// A QTextLayout over rows [firstRow, firstRow + rows) of one paragraph, plus a little text after
// them; line i is row firstRow + i, placed at y = i * row height.
struct RowLayout {
    qsizetype start = 0;       // text position of the first row
    qsizetype firstRow = 0;    // row index of line 0
    qsizetype usableFrom = 0;  // line 0 only gives the bidi context of the next, unless it
                               // starts the paragraph
    qsizetype rows = 0;        // lines that are rows of the table
    qsizetype end = 0;         // end of the text laid out, look-ahead included
    qsizetype paragraph = 0;   // start of the paragraph
    bool rtl = false;
    // Moved along by an edit before its paragraph: its rows are found again, by position, once
    // the row table has them.
    bool moved = false;
    std::unique_ptr<QTextLayout> layout;
};

class LayoutCache {
  public:
    // Rows a geometry layout covers after the row asked for, so that moving down reuses it.
    static constexpr qsizetype kGeometryRows = 8;

    LayoutCache(RowTable& rows, const ParagraphShaper& shaper) : m_rows(rows), m_shaper(shaper) {}

    // A layout holding rows [first, last] (clipped to the row's paragraph), a cached one if it
    // holds them; a new one takes up to `spare` more rows while it stays short.
    RowLayout& Covering(qsizetype first, qsizetype last, qsizetype spare);

    // A row's line, and the layout it is a line of.
    struct RowLine {
        RowLayout* layout;
        QTextLine line;
    };
    RowLine LineOf(qsizetype row);

    void Clear() {
        m_layouts.clear();
        m_paragraphs.clear();
    }
    // The layout of a whole paragraph [start, end) the row table just laid out in one piece:
    // kept a while, so that drawing the rows an edit or a paste laid out does not shape them
    // again.
    void OfferParagraph(qsizetype start, qsizetype end, std::unique_ptr<QTextLayout> layout);
    // `removed` characters at `position` were replaced by `added`, after the row table took it
    // in: layouts wholly before the edit still hold, unless it turned their paragraph around,
    // and those of later paragraphs move along with their text.
    void TextReplaced(qsizetype position, qsizetype removed, qsizetype added);

  private:
    // Lays out rows `first` to `last` into `made` and a few after them; true when its lines
    // are the table's rows.
    bool LayFrom(RowLayout& made, qsizetype first, qsizetype last, qsizetype paragraphEnd);
    // Keeps a new layout as the most recent, in place of the oldest when full.
    RowLayout& Keep(std::unique_ptr<RowLayout> made);
    // Whether the lines 1 to `rows` of `layout` (those it has), laid out from `start` as row
    // `firstRow`, start where the table's rows after `firstRow` do.
    bool LinesAreRows(const QTextLayout& layout, qsizetype start, qsizetype firstRow,
                      qsizetype rows) const;
    // The offered layout of the whole paragraph [paragraph, end), if there is one whose lines
    // are still the paragraph's rows.
    std::unique_ptr<RowLayout> TakeParagraph(qsizetype paragraph, qsizetype end);
    // Numbers the rows of moved layouts again where the row table knows them; drops those whose
    // rows are no longer the table's.
    void PlaceMoved();

    // Layouts of rows the row table numbered anew show other rows under their numbers now.
    void ForgetRenumbered();

    RowTable& m_rows;
    const ParagraphShaper& m_shaper;
    std::vector<std::unique_ptr<RowLayout>> m_layouts;  // most recent last
    // Whole paragraphs the row table laid out last, not yet asked for.
    struct OfferedParagraph {
        qsizetype start = 0;
        qsizetype end = 0;
        std::unique_ptr<QTextLayout> layout;
    };
    std::deque<OfferedParagraph> m_paragraphs;
    quint64 m_numbering = 0;  // the row table's numbering the layouts were made under
};

}  // namespace kalvex::textfield
