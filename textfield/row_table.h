// SPDX-License-Identifier: MIT
// Where each row of the text starts, laid out chunk by chunk as far as asked and no further: the
// rows from the start of the text, and far rows near one place far past them, numbered by an
// estimate (docs/architecture.md, "The text field's words"). Laying out and looking up are in
// row_table.cpp, what an edit does in row_table_edits.cpp, the far rows in row_table_far.cpp.
// Numbering() tells when row numbers handed out for far rows stopped holding.
#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTextLayout;

namespace kalvex::textfield {

class ParagraphShaper;

class RowTable {
  public:
    explicit RowTable(const ParagraphShaper& shaper) : m_shaper(shaper) {}

    // Forgets every row: the layout starts again from the first.
    void Restart();
    // `removed` characters at `position` were replaced by `added` characters. Returns the last
    // row from the start kept as it was; every row after it is laid out again.
    qsizetype TextReplaced(qsizetype position, qsizetype removed, qsizetype added);

    // Progress of the rows from the start: complete when every row of the text is known.
    bool IsComplete() const { return m_start.complete; }
    // Lays out one chunk of the rows from the start: about `chars` characters (a default size if
    // 0), or more if that is not even a row.
    void LayoutChunk(qsizetype chars = 0);
    // Lays out the rows from the start for about `budgetMs` milliseconds (at least one chunk);
    // true when complete.
    bool LayoutFor(double budgetMs);
    // Lays out until the row holding `position` is known among the rows from the start.
    void EnsurePosition(qsizetype position);
    // Whether the row holding `position` is known, from the start or far ahead.
    bool IsLaidOut(qsizetype position) const;

    // The rows known from the start, and an estimate of the rows of the whole text (the exact
    // count once complete).
    qsizetype Count() const { return m_start.Count(); }
    qsizetype EstimatedCount() const;
    const std::vector<qsizetype>& Starts() const { return m_start.starts; }
    // Changes whenever far rows are numbered anew or dropped.
    quint64 Numbering() const { return m_numbering; }

    // The row holding `position`, laying out the rows from the start as far as it.
    qsizetype RowOf(qsizetype position);
    // The row holding `position`, laying out only rows near it: far rows if it lies far past
    // the rows from the start.
    qsizetype RowNear(qsizetype position);
    // `row` within the rows of the text, laid out if need be: after the rows from the start or
    // among the far rows (before them too, when it is nearer those), whichever it continues.
    qsizetype Clamp(qsizetype row);
    // Lays out until the `count` rows after the known row `row` are known, among the rows laid
    // out together with it (from the start, or far ahead), or those end.
    void EnsureFollowing(qsizetype row, qsizetype count);
    // The row a view scrolled to `row` shows, laying out only rows near it: the row itself where
    // it is known or near the rows known, else far rows laid out where the estimate of the rows
    // before puts it (numbered so that it is `row`), so that a thumb dragged to the middle shows
    // the middle of the text at once.
    qsizetype ShownRow(qsizetype row);
    // Whether the text's last row is known and `row` comes after it.
    bool IsAfterLastRow(qsizetype row) const;

    // Row starts and ends of a known row (as Clamp gives). A row runs from its start to the next
    // row's start; the last row of a paragraph includes its line break.
    qsizetype Start(qsizetype row) const {
        const Rows& rows = RowsOf(row);
        return rows.starts[size_t(row - rows.base)];
    }
    // These lay out the row after `row` if need be.
    qsizetype End(qsizetype row);
    // The caret's last place in the row: before its line break, if any.
    qsizetype ContentEnd(qsizetype row);
    // The first row, and one past the last row known, of the rows laid out together with `row`
    // (from the start, or far ahead).
    qsizetype RunBegin(qsizetype row) const { return RowsOf(row).base; }
    qsizetype KnownEnd(qsizetype row) const { return RowsOf(row).End(); }

    // Paragraphs, among the rows laid out together with the row starting at or before
    // `position`: the start of the paragraph holding it, the start of the next one known (-1 if
    // none), and the first row that starts at or after `position`.
    qsizetype ParagraphOf(qsizetype position) const;
    qsizetype NextParagraphAfter(qsizetype position) const;
    qsizetype FirstRowFrom(qsizetype position) const;

    // Called with the layout of a whole short paragraph [start, end) just laid out in one
    // piece, so that the layout cache can draw its rows without shaping them again.
    using ParagraphSink =
        std::function<void(qsizetype start, qsizetype end, std::unique_ptr<QTextLayout> layout)>;
    void SetParagraphSink(ParagraphSink sink) { m_paragraphSink = std::move(sink); }

  private:
    // Characters per chunk: a millisecond or so of shaping for most scripts, and one dropped row
    // in about twenty.
    static constexpr qsizetype kChunkChars = 2000;
    // The smallest chunk: a slice near the end of its budget, or the rows after an edit, where
    // the old rows usually take over again within a row or two.
    static constexpr qsizetype kSmallChunkChars = 400;

    // Rows laid out one after another from a row start.
    struct Rows {
        qsizetype base = 0;  // the number of the first row
        // Row starts. Unless complete, the last row is open: its end is not known yet.
        std::vector<qsizetype> starts{0};
        // Paragraph starts among them, after the start of the first row's paragraph.
        std::vector<qsizetype> paragraphs{0};
        bool complete = false;  // the last row ends the text, or `limit`
        qsizetype limit = -1;   // where the rows must end, if not at the end of the text

        qsizetype Count() const { return qsizetype(starts.size()); }
        qsizetype End() const { return base + Count(); }
        qsizetype IndexOf(qsizetype position) const;
    };

    const Rows& RowsOf(qsizetype row) const {
        return m_far && row >= m_far->base ? *m_far : m_start;
    }
    const Rows& RowsAt(qsizetype position) const {
        return m_far && position >= m_far->starts.front() ? *m_far : m_start;
    }
    bool Covers(const Rows& rows, qsizetype position) const;
    // Lays out one chunk of `rows` from their open row.
    void LayOut(Rows& rows, qsizetype chars);
    // Adds a row start to `rows`; true when that took back rows laid out before.
    bool Push(Rows& rows, qsizetype start, bool paragraph);
    bool PushRow(qsizetype start, bool paragraph);
    void Finish(Rows& rows);
    void DropTail();

    // Far rows.
    // Characters the rows can be laid out over at once without a noticeable wait.
    qsizetype Reach() const;
    // Characters per row so far, for estimates.
    double CharsPerRow() const;
    // Characters for a chunk that lays out about `rows` more rows: no more shaping than the rows
    // asked for need, where a whole chunk would be several screens.
    qsizetype ChunkForRows(qsizetype rows) const;
    // The number far rows starting at `position` take: after the rows from the start, and as
    // many again as the text between is estimated to fill.
    qsizetype EstimatedNumber(qsizetype position) const;
    // The inverse: where the estimate puts row `row`, past the rows from the start.
    qsizetype EstimatedPosition(qsizetype row) const;
    // Far rows around `position`, in place of any others.
    void StartFar(qsizetype position);
    // A row start at or before `target` and not before `floor`, likely where the exact rows
    // would have one: after white space, else at a grapheme cluster.
    qsizetype LikelyRowStart(qsizetype target, qsizetype floor) const;
    // Lays out rows just before the far rows and puts them in front.
    void ExtendFarBack();
    // The rows from the start reached the far rows: they take them over from the first row both
    // start at, or drop them once past; far rows they caught up with are numbered after them.
    bool MeetFar();
    void FarReplaced(qsizetype position, qsizetype removed, qsizetype added);
    void DropFar();

    // Far rows of the paragraphs after an edit, shifted to the current text, taken back once the
    // far rows are laid out again up to the first of them: a paragraph's rows depend on its own
    // text alone.
    struct FarTail {
        std::vector<qsizetype> starts;      // from the first paragraph's start on
        std::vector<qsizetype> paragraphs;  // the same paragraph first
        bool complete = false;
    };
    // Keeps the far rows' paragraphs wholly after an edit of the text before it (`editEnd`) as
    // the tail, or moves the tail an earlier edit left if it lies after this one.
    void KeepFarTail(qsizetype editEnd, qsizetype delta);
    // Takes the tail back after `start` was added to the far rows as a paragraph's start; true
    // if it did.
    bool TakeFarTail(qsizetype start);

    const ParagraphShaper& m_shaper;

    // The rows from the start of the text.
    Rows m_start;
    // Rows laid out far past them, if any.
    std::optional<Rows> m_far;
    std::optional<FarTail> m_farTail;  // only with m_far
    quint64 m_numbering = 0;

    // Rows from before an edit, shifted to the current text, taken back once the new layout
    // starts a row at one of them.
    std::vector<qsizetype> m_tailRows;
    std::vector<qsizetype> m_tailParagraphs;
    // Tail rows that were the open end of a layout under way: the rows after one of them are
    // not the next ones.
    std::vector<qsizetype> m_tailOpenEnds;
    bool m_tailComplete = false;  // whether the tail's last row ends the text
    size_t m_tailNext = 0;

    ParagraphSink m_paragraphSink;

    // Milliseconds per character of the chunks so far: emoji and other text in fallback fonts
    // lay out ten times slower than ASCII.
    double m_msPerChar = 0.00025;
};

}  // namespace kalvex::textfield
