// SPDX-License-Identifier: MIT
// Rows of a wrapped text, with no widget: text in, rows and glyph positions out.
//
// Every row comes from QTextLayout, so bidirectional text, shaping, grapheme clusters and tab
// stops are Qt's own. Rows are laid out in chunks, only as far as they are asked for: the rows
// from the start of the text, and far past them the rows near one place, numbered by an
// estimate (docs/architecture.md, "The text field's words", tells how).
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPalette>
#include <QString>
#include <memory>
#include <span>
#include <vector>

#include "textfield/text_types.h"

class QPainter;

namespace kalvex::textfield {

class TextLayoutEngine {
  public:
    TextLayoutEngine();
    ~TextLayoutEngine();
    TextLayoutEngine(const TextLayoutEngine&) = delete;
    TextLayoutEngine& operator=(const TextLayoutEngine&) = delete;

    // The text is not copied: it must outlive the engine's use of it, and every change to it
    // must be reported through TextReplaced before the engine is asked anything else.
    void SetText(const QString* text);
    // `removed` characters at `position` were replaced by `added` characters.
    void TextReplaced(qsizetype position, qsizetype removed, qsizetype added);
    // Either of these starts the layout again from the first row.
    void SetFont(const QFont& font);
    void SetWidth(qreal width);  // the width rows wrap at, in pixels
    qreal Width() const;

    // Line breaks end paragraphs: \n, \r\n, a lone \r and U+2029. U+2028 breaks a row inside
    // its paragraph, as in QTextLayout.
    static bool IsParagraphBreak(QChar c);

    // Progress. The layout is complete when every row of the text is known, which the field
    // never waits for: it lays out what it shows.
    bool IsComplete() const;
    // Lays out further for about `budgetMs` milliseconds (at least one chunk); true when complete.
    // For tests and benchmarks that want every row.
    bool LayoutSome(double budgetMs);
    // Lays out until row `row` and the one after it are known, or the text ends.
    void EnsureRow(qsizetype row);
    // Lays out until the row holding `position` is known.
    void EnsurePosition(qsizetype position);
    // Whether the row holding `position` is known (from the start, or by RowNear), so that
    // RowNear lays out nothing more for it.
    bool IsLaidOut(qsizetype position) const;
    // Rows known so far, and an estimate of the total from the characters per row so far (the
    // exact count once complete).
    qsizetype KnownRows() const;
    qsizetype EstimatedRows() const;

    // Rows, laid out as far as needed. A row runs from its start to the next row's start; the
    // last row of a paragraph includes its line break. There is always at least one row, and a
    // text that ends with a line break has an empty last row.
    qsizetype RowStart(qsizetype row);
    qsizetype RowEnd(qsizetype row);
    // The row holding `position`, laid out from the start of the text up to it.
    qsizetype RowOf(qsizetype position);
    // The same without the wait: far past what is laid out from the start, only the rows near
    // `position` are laid out (from its paragraph's start where that is near, else from a likely
    // row start, so those rows may break elsewhere than the exact ones), numbered by an estimate
    // of the rows before them. Row numbers of such rows hold until RowNumbering() changes: the
    // layout from the start reached them, an edit touched what they depend on, or rows were
    // needed far from them. Rows next to them, either side, are laid out as they are asked for.
    qsizetype RowNear(qsizetype position);
    quint64 RowNumbering() const;
    // The first row a view scrolled to `row` shows, laying out only rows near it: `row` where it
    // is laid out or near rows that are, else far rows laid out where the estimate puts it and
    // numbered so that it is `row` (a thumb dragged to the middle shows the middle at once).
    qsizetype ShownRow(qsizetype row);
    // Whether the text's last row is known and `row` comes after it.
    bool IsAfterLastRow(qsizetype row) const;

    // Rows walked by text position, for callers that keep a place across layouts (a view's top,
    // a caret moved by rows): the start of the row `rows` rows after the row holding `position`
    // (before it, if negative), laid out as needed, and whether the text has that row (if not,
    // the first or the last row's start). Rows numbered anew on the way are the engine's
    // business: no row number is kept across it.
    struct RowStep {
        qsizetype start = 0;
        bool reached = false;
    };
    RowStep StepRows(qsizetype position, qsizetype rows);

    // The distance between rows, in pixels (whole pixels, so rows never blur).
    int RowHeight() const;

    // Geometry inside a row, in pixels from the row's left edge; the one walk along a row that
    // painting, hit tests, the caret and vertical moves all use.
    qreal CursorToX(qsizetype row, qsizetype position);
    // The caret position nearest to `x` in the row (never after its line break).
    qsizetype XToCursor(qsizetype row, qreal x);
    // Caret moves inside the layout: by grapheme cluster in visual order (right-to-left runs
    // included), and to the neighbouring row at a row's visual edge. Returns the new position.
    qsizetype MoveLeft(qsizetype position);
    qsizetype MoveRight(qsizetype position);
    // Visual start and end of the row holding `position` (Home and End).
    qsizetype VisualRowStart(qsizetype row);
    qsizetype VisualRowEnd(qsizetype row);

    // Draws rows from `firstRow` down, the first at `topLeft`, until `height` pixels are filled
    // or the text ends. The selection [selectionStart, selectionEnd) is drawn in the palette's
    // highlight colours. A preedit with text is shown at its position; `cursor` >= 0 draws the
    // caret there (it is hidden while a preedit has its own caret). `marks`, in text order and
    // apart from each other, are underlined with a red wave.
    void Draw(QPainter* painter, QPointF topLeft, qsizetype firstRow, qreal height,
              qsizetype selectionStart, qsizetype selectionEnd, const QPalette& palette,
              qsizetype cursor, const Preedit& preedit, std::span<const MarkedRange> marks = {});
    // The caret's rectangle for `position`, relative to the top-left corner of `firstRow`
    // (negative y above it).
    QRectF CursorRect(qsizetype firstRow, qsizetype position);
    // The rectangle of the character at `position` (for accessibility), same reference.
    QRectF CharacterRect(qsizetype firstRow, qsizetype position);
    // Where `point`, same reference, falls in the preedit as Draw shows it: the caret position
    // inside it (0 to its length, both edges included, and below the text it ends), or -1.
    qsizetype PreeditOffsetAt(qsizetype firstRow, QPointF point, const Preedit& preedit);

  private:
    // What tests alone ask, through TextLayoutEngineProbe (textfield/testing/).
    friend struct TextLayoutEngineProbe;
    // Where the caret can stand last in a row: before its line break, if any.
    qsizetype RowContentEnd(qsizetype row);
    // Lines laid out since the engine was made, by every layout.
    qsizetype LinesLaidOut() const;
    // Every row start, for tests: lays out the whole text.
    std::vector<qsizetype> AllRowStarts();
    // The glyphs of a row as they are drawn, positions relative to the row's top-left corner.
    QList<QGlyphRun> GlyphRuns(qsizetype row);

    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace kalvex::textfield
