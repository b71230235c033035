// SPDX-License-Identifier: MIT
// Where each row of the text starts, found chunk by chunk as far as asked and no further. A
// paragraph is never laid out whole: it is cut into chunks of a few thousand characters, each
// laid out from a row start, and a chunk's last line is dropped and laid out again as the first
// of the next chunk, so the rows are the ones a layout of the whole paragraph would give. After
// an edit the rows are laid out again from the row before it, and the old rows come back,
// shifted, as soon as a new row starts where an old one did.
#pragma once

#include <QtGlobal>
#include <vector>

namespace kalvex::textfield {

class ParagraphShaper;

class RowTable {
  public:
    explicit RowTable(const ParagraphShaper& shaper) : m_shaper(shaper) {}

    // Forgets every row: the layout starts again from the first.
    void Restart();
    // `removed` characters at `position` were replaced by `added` characters. Returns the last
    // row kept as it was; every row after it is laid out again.
    qsizetype TextReplaced(qsizetype position, qsizetype removed, qsizetype added);

    // Progress. The table is complete when every row of the text is known.
    bool IsComplete() const { return m_complete; }
    // Lays out one chunk from the open row: about `chars` characters (a default size if 0), or
    // more if that is not even a row.
    void LayoutChunk(qsizetype chars = 0);
    // Lays out for about `budgetMs` milliseconds (at least one chunk); true when complete.
    bool LayoutFor(double budgetMs);
    // Lays out until `count` rows are known, or the text ends.
    void EnsureRows(qsizetype count);
    // Lays out until the row holding `position` is known.
    void EnsurePosition(qsizetype position);
    // Whether the row holding `position` is known.
    bool IsLaidOut(qsizetype position) const;

    // The rows known so far, and an estimate of the total from the characters per row so far
    // (the exact count once complete).
    qsizetype Count() const { return qsizetype(m_rows.size()); }
    qsizetype EstimatedCount() const;
    // Row starts. Unless the table is complete, the last known row is still open: its end is
    // not known yet.
    qsizetype Start(qsizetype row) const { return m_rows[size_t(row)]; }
    const std::vector<qsizetype>& Starts() const { return m_rows; }

    // These lay out as far as they need to.
    qsizetype RowOf(qsizetype position);
    // `row` within the rows of the text.
    qsizetype Clamp(qsizetype row);
    // Where the row ends: the next row's start, or the end of the text.
    qsizetype End(qsizetype row);
    // The caret's last place in the row: before its line break, if any.
    qsizetype ContentEnd(qsizetype row);

    // The start of the paragraph holding `position`, among the rows known.
    qsizetype ParagraphOf(qsizetype position) const;
    // The start of the first paragraph after `position` known so far, or -1.
    qsizetype NextParagraphAfter(qsizetype position) const;
    // The first row that starts at or after `position`, among the rows known.
    qsizetype FirstRowFrom(qsizetype position) const;

  private:
    // Adds a row start; true when it meets the rows kept from before an edit, which are then
    // taken back.
    bool PushRow(qsizetype start, bool paragraph);
    void DropTail();

    const ParagraphShaper& m_shaper;

    // Row starts known so far.
    std::vector<qsizetype> m_rows{0};
    // Paragraph starts among them (each is also a row start).
    std::vector<qsizetype> m_paragraphs{0};
    bool m_complete = false;

    // Rows from before an edit, shifted to the current text, taken back once the new layout
    // starts a row at one of them.
    std::vector<qsizetype> m_tailRows;
    std::vector<qsizetype> m_tailParagraphs;
    // Tail rows that were the open end of a layout under way: the rows after one of them are
    // not the next ones.
    std::vector<qsizetype> m_tailOpenEnds;
    bool m_tailComplete = false;  // whether the tail's last row ends the text
    size_t m_tailNext = 0;

    // Milliseconds per character of the chunks so far: emoji and other text in fallback fonts
    // lay out ten times slower than ASCII.
    double m_msPerChar = 0.00025;
};

}  // namespace kalvex::textfield
