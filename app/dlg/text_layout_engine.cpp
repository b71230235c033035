// SPDX-License-Identifier: MIT
#include "app/dlg/text_layout_engine.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace kdlg {
namespace {

// Characters per chunk: a millisecond or so of shaping for most scripts, and one dropped row
// in about twenty.
constexpr qsizetype kChunkChars = 2000;
// The smallest chunk: a slice near the end of its budget, or the rows after an edit, where the
// old rows usually take over again within a row or two.
constexpr qsizetype kSmallChunkChars = 400;
// Rows laid out past the last row a drawing or geometry layout uses, so that its line breaks
// are the table's (a row's break depends on the words after it).
constexpr qsizetype kLookAheadRows = 2;
// Rows a geometry layout covers after the row asked for, so that moving down reuses it.
constexpr qsizetype kGeometryRows = 8;
// Rows a drawing layout covers past the visible ones, so that scrolling reuses it.
constexpr qsizetype kDrawSpareRows = 8;
constexpr size_t kCachedLayouts = 6;
constexpr qsizetype kMaxBlockChars = 3000;
constexpr qreal kHuge = 1e9;

// The paragraph's direction as QTextEngine finds it: the first strong character, skipping
// isolated runs. Also gives where that character is (-1 if none).
struct Direction {
    bool rtl = false;
    qsizetype strong = -1;
};

Direction DirectionFrom(const QString& text, qsizetype from) {
    int isolates = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (TextLayoutEngine::IsParagraphBreak(c)) break;
        const qsizetype at = i;
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            ++i;
        }
        switch (QChar::direction(code)) {
            case QChar::DirRLI:
            case QChar::DirLRI:
            case QChar::DirFSI:
                ++isolates;
                break;
            case QChar::DirPDI:
                if (isolates > 0) --isolates;
                break;
            case QChar::DirL:
                if (isolates == 0) return {false, at};
                break;
            case QChar::DirR:
            case QChar::DirAL:
                if (isolates == 0) return {true, at};
                break;
            default:
                break;
        }
    }
    return {};
}

}  // namespace

struct TextLayoutEngine::Impl {
    // A QTextLayout over rows [firstRow, firstRow + rows) of one paragraph, plus a little text
    // after them; line i is row firstRow + i, placed at y = i * row height.
    struct Block {
        qsizetype start = 0;       // text position of the first row
        qsizetype firstRow = 0;    // row index of line 0
        qsizetype usableFrom = 0;  // line 0 only gives the bidi context of the next, unless it
                                   // starts the paragraph
        qsizetype rows = 0;        // lines that are rows of the table
        quint64 revision = 0;
        qsizetype end = 0;        // end of the text laid out, look-ahead included
        qsizetype paragraph = 0;  // start of the paragraph
        bool rtl = false;
        std::unique_ptr<QTextLayout> layout;
    };

    const QString* text = nullptr;
    QFont font;
    qreal width = 0;
    int rowHeight = 1;
    quint64 revision = 0;

    // Row starts known so far. Unless complete, the last one starts a row whose end is unknown.
    std::vector<qsizetype> rows{0};
    // Paragraph starts among them (each is also a row start).
    std::vector<qsizetype> paragraphs{0};
    bool complete = false;

    // Rows from before an edit, shifted to the current text, taken back once the new layout
    // starts a row at one of them.
    std::vector<qsizetype> tailRows;
    std::vector<qsizetype> tailParagraphs;
    // Tail rows that were the open end of a layout under way: the rows after one of them are
    // not the next ones.
    std::vector<qsizetype> tailOpenEnds;
    bool tailComplete = false;  // whether the tail's last row ends the text
    size_t tailNext = 0;

    // Directions of recent paragraphs, by paragraph start.
    mutable std::vector<std::pair<qsizetype, Direction>> directions;
    std::vector<std::unique_ptr<Block>> cache;  // most recent last

    qsizetype Size() const { return text ? text->size() : 0; }
    QChar At(qsizetype i) const { return text->at(i); }

    qsizetype BreakLength(qsizetype i) const {
        if (i >= Size()) return 0;
        const QChar c = At(i);
        if (c == u'\r' && i + 1 < Size() && At(i + 1) == u'\n') return 2;
        return IsParagraphBreak(c) ? 1 : 0;
    }

    // The first paragraph break in [from, to), or -1.
    qsizetype FindBreak(qsizetype from, qsizetype to) const {
        const QChar* data = text->constData();
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = data[i].unicode();
            if ((c <= u'\r' && (c == u'\n' || c == u'\r')) || c == 0x2029) return i;
        }
        return -1;
    }

    bool RightToLeft(qsizetype paragraphStart) const {
        for (const auto& [start, direction] : directions) {
            if (start == paragraphStart) return direction.rtl;
        }
        const Direction direction = DirectionFrom(*text, paragraphStart);
        if (directions.size() >= 8) directions.erase(directions.begin());
        directions.emplace_back(paragraphStart, direction);
        return direction.rtl;
    }

    qsizetype ParagraphOf(qsizetype position) const {
        auto it = std::upper_bound(paragraphs.begin(), paragraphs.end(), position);
        return *(it - 1);
    }

    QTextOption Option(bool rtl) const {
        // Every paragraph starts at the left edge, right-to-left ones too, as in a plain text
        // edit (its alignment follows the widget, not the paragraph).
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setWrapMode(kWrapMode);
        option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        return option;
    }

    // Lays out text [start, end) of the paragraph at `paragraph` into `layout`; returns the
    // number of lines.
    int Lay(QTextLayout& layout, qsizetype start, qsizetype end, qsizetype paragraph,
            const std::function<void(QTextLayout&)>& setUp = {}) const {
        layout.setText(text->sliced(start, end - start));
        layout.setFont(font);
        layout.setTextOption(Option(RightToLeft(paragraph)));
        layout.setCacheEnabled(true);  // shaped glyphs kept for drawing
        if (setUp) setUp(layout);
        layout.beginLayout();
        int lines = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            line.setPosition(QPointF(0, qreal(lines) * rowHeight));
            ++lines;
        }
        layout.endLayout();
        return lines;
    }

    qsizetype GraphemeBoundaryFrom(qsizetype windowStart, qsizetype position) const {
        const qsizetype windowEnd = std::min(Size(), position + 64);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text->constData() + windowStart,
                                   windowEnd - windowStart);
        finder.setPosition(position - windowStart);
        if (finder.isAtBoundary()) return position;
        const qsizetype next = finder.toNextBoundary();
        return next < 0 ? windowEnd : windowStart + next;
    }

    void DropTail() {
        tailRows.clear();
        tailParagraphs.clear();
        tailOpenEnds.clear();
        tailNext = 0;
    }

    // Adds a row start; true when it meets the rows kept from before an edit, which are then
    // taken back.
    bool PushRow(qsizetype start, bool paragraph) {
        rows.push_back(start);
        if (paragraph) paragraphs.push_back(start);
        if (tailNext >= tailRows.size()) return false;
        while (tailNext < tailRows.size() && tailRows[tailNext] < start) ++tailNext;
        if (tailNext >= tailRows.size()) {
            DropTail();
            return false;
        }
        if (tailRows[tailNext] != start) return false;
        // Take the rows up to the tail's end or its first open end, whichever comes first.
        const auto open = std::lower_bound(tailOpenEnds.begin(), tailOpenEnds.end(), start);
        const qsizetype until = open != tailOpenEnds.end() ? *open : -1;
        const auto last =
            until < 0 ? tailRows.end() : std::upper_bound(tailRows.begin(), tailRows.end(), until);
        rows.insert(rows.end(), tailRows.begin() + qsizetype(tailNext) + 1, last);
        for (qsizetype p : tailParagraphs) {
            if (p > start && (until < 0 || p <= until)) paragraphs.push_back(p);
        }
        if (until < 0) {
            complete = tailComplete;
            DropTail();
        } else {
            tailNext = size_t(last - tailRows.begin());
            if (tailNext >= tailRows.size()) DropTail();
        }
        return true;
    }

    // Milliseconds per character of the chunks so far: emoji and other text in fallback fonts
    // lay out ten times slower than ASCII.
    double msPerChar = 0.00025;

    // Lays out one chunk from the open row: `chars` characters or so, or more if that is not
    // even a row.
    void LayoutChunk(qsizetype chars = 0) {
        if (chars <= 0) chars = tailNext < tailRows.size() ? kSmallChunkChars : kChunkChars;
        if (complete) return;
        const qsizetype size = Size();
        const qsizetype from = rows.back();
        if (from >= size) {
            complete = true;
            DropTail();
            return;
        }
        const qsizetype paragraph = paragraphs.back();
        qsizetype limit = chars;
        QElapsedTimer clock;
        for (;;) {
            clock.start();
            const qsizetype scanEnd = std::min(size, from + limit);
            const qsizetype lineBreak = FindBreak(from, scanEnd);
            bool final = lineBreak >= 0 || scanEnd == size;
            qsizetype end = lineBreak >= 0 ? lineBreak : scanEnd;
            if (!final) {
                end = GraphemeBoundaryFrom(from, end);
                if (end >= size) {
                    end = size;
                    final = true;
                }
            }
            QTextLayout layout;
            const int lines = Lay(layout, from, end, paragraph);
            if (end - from >= kSmallChunkChars) {
                const double ms = double(clock.nsecsElapsed()) / 1e6 / double(end - from);
                // Slower text counts at once (a slice must not overrun its budget), faster text
                // only bit by bit.
                msPerChar = std::max(ms, 0.7 * msPerChar + 0.3 * ms);
            }
            if (!final && lines <= 1) {
                limit *= 2;  // a row longer than the chunk: grow it
                continue;
            }
            const int kept = final ? lines : lines - 1;
            for (int i = 1; i < kept; ++i) {
                if (PushRow(from + layout.lineAt(i).textStart(), false)) return;
            }
            if (!final) {
                if (PushRow(from + layout.lineAt(lines - 1).textStart(), false)) return;
            } else if (lineBreak >= 0) {
                PushRow(lineBreak + BreakLength(lineBreak), true);
            } else {
                complete = true;
                DropTail();
            }
            return;
        }
    }

    void EnsureRows(qsizetype count) {
        while (!complete && qsizetype(rows.size()) < count) LayoutChunk();
    }

    void EnsurePosition(qsizetype position) {
        while (!complete && rows.back() <= position) LayoutChunk();
    }

    qsizetype RowCount() const { return qsizetype(rows.size()); }

    qsizetype RowOf(qsizetype position) {
        position = std::clamp<qsizetype>(position, 0, Size());
        EnsurePosition(position);
        return qsizetype(std::upper_bound(rows.begin(), rows.end(), position) - rows.begin()) - 1;
    }

    qsizetype Clamp(qsizetype row) {
        EnsureRows(row + 1);
        return std::clamp<qsizetype>(row, 0, RowCount() - 1);
    }

    qsizetype RowEnd(qsizetype row) {
        EnsureRows(row + 2);
        return row + 1 < RowCount() ? rows[row + 1] : Size();
    }

    // The caret's last place in the row: before its line break.
    qsizetype ContentEnd(qsizetype row) {
        const qsizetype start = rows[row];
        qsizetype end = RowEnd(row);
        if (end > start && (IsParagraphBreak(At(end - 1)) || At(end - 1) == QChar::LineSeparator)) {
            --end;
            if (end > start && At(end) == u'\n' && At(end - 1) == u'\r') --end;
        }
        return end;
    }

    void ClearCache() {
        cache.clear();
        directions.clear();
    }

    void Restart() {
        ++revision;
        rows.assign(1, 0);
        paragraphs.assign(1, 0);
        complete = false;
        DropTail();
        ClearCache();
    }

    // A layout holding rows [first, last] (clipped to the row's paragraph), reused when one is
    // cached.
    Block& BlockFor(qsizetype first, qsizetype last, qsizetype spare) {
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            Block& b = **it;
            if (b.revision == revision && b.usableFrom <= first && b.firstRow + b.rows > last) {
                std::rotate(it, it + 1, cache.end());
                return *cache.back();
            }
        }
        const qsizetype paragraph = ParagraphOf(rows[first]);
        const qsizetype asked = last;
        last += spare;
        // Clip to the paragraph's rows.
        EnsureRows(last + 1 + kLookAheadRows + 1);
        const auto nextParagraph =
            std::upper_bound(paragraphs.begin(), paragraphs.end(), rows[first]);
        qsizetype paragraphEnd = Size();
        // The paragraph's last known row (its last row, once its end is known).
        qsizetype paragraphLast = RowCount() - 1;
        if (nextParagraph != paragraphs.end()) {
            const qsizetype next = *nextParagraph;
            paragraphEnd = next - 1;
            if (paragraphEnd > 0 && At(paragraphEnd) == u'\n' && paragraphEnd - 1 >= rows[first] &&
                At(paragraphEnd - 1) == u'\r')
                --paragraphEnd;
            paragraphLast =
                qsizetype(std::lower_bound(rows.begin(), rows.end(), next) - rows.begin()) - 1;
        }
        last = std::min(last, paragraphLast);
        last = std::min(last, RowCount() - 1);
        // Spare rows only while the layout stays short: QTextLayout cuts runs into items of
        // 4096 characters, which may split a grapheme cluster, and a short layout is quick.
        auto span = [&](qsizetype lastRow) {
            const qsizetype endRow = std::min(lastRow + 1 + kLookAheadRows, RowCount() - 1);
            return rows[endRow] - rows[std::max<qsizetype>(0, first - 1)];
        };
        while (last > asked && span(last) > kMaxBlockChars) --last;

        // One row before, in the same paragraph, gives the runs that go on into the first row
        // their start, so that the caret at a row's start is placed as in the whole paragraph.
        if (first > 0 && rows[first - 1] >= paragraph) --first;
        auto block = std::make_unique<Block>();
        block->start = rows[first];
        block->firstRow = first;
        block->usableFrom = rows[first] == paragraph ? first : first + 1;
        block->rows = last - first + 1;
        block->revision = revision;
        block->paragraph = paragraph;
        block->rtl = RightToLeft(paragraph);
        block->layout = std::make_unique<QTextLayout>();
        for (qsizetype lookAhead = kLookAheadRows;; lookAhead *= 2) {
            EnsureRows(last + lookAhead + 2);
            const qsizetype endRow = last + 1 + lookAhead;
            const qsizetype end =
                endRow < RowCount() ? std::min(rows[endRow], paragraphEnd) : paragraphEnd;
            const int lines = Lay(*block->layout, block->start, end, paragraph);
            block->end = end;
            // The lines must be the table's rows; far more look-ahead settles any that are not.
            bool same = lines >= block->rows;
            for (qsizetype i = 1; same && i <= block->rows && i < lines; ++i) {
                same = first + i < RowCount() &&
                       block->start + block->layout->lineAt(int(i)).textStart() == rows[first + i];
            }
            if (same || end >= paragraphEnd) break;
        }
        if (cache.size() >= kCachedLayouts) cache.erase(cache.begin());
        cache.push_back(std::move(block));
        return *cache.back();
    }

    struct RowLine {
        Block* block;
        QTextLine line;
    };

    RowLine LineOf(qsizetype row) {
        Block& b = BlockFor(row, row, kGeometryRows);
        return {&b, b.layout->lineAt(int(row - b.firstRow))};
    }

    qsizetype Move(qsizetype position, bool left) {
        Impl& d = *this;
        position = std::clamp<qsizetype>(position, 0, d.Size());
        const qsizetype row = d.RowOf(position);
        const qsizetype first = std::max<qsizetype>(0, row - 1);
        // The layout holds the rows on both sides, so QTextLayout crosses rows itself.
        const qsizetype paragraph = d.ParagraphOf(d.rows[row]);
        const qsizetype from = d.rows[first] >= paragraph ? first : row;
        Block& b = d.BlockFor(from, row + 1, 0);
        const int at = int(position - b.start);
        const int moved =
            left ? b.layout->leftCursorPosition(at) : b.layout->rightCursorPosition(at);
        if (moved != at) return b.start + moved;
        // At the paragraph's visual edge: on to the neighbouring paragraph.
        const bool rtl = d.RightToLeft(paragraph);
        const bool forward = !left != rtl;
        if (forward) {
            const qsizetype rowEnd = d.RowEnd(row);
            return rowEnd > position && d.ContentEnd(row) == position ? rowEnd : position;
        }
        if (position == paragraph && paragraph > 0) {
            qsizetype back = paragraph - 1;
            if (back > 0 && d.At(back) == u'\n' && d.At(back - 1) == u'\r') --back;
            return back;
        }
        return position;
    }
};

TextLayoutEngine::TextLayoutEngine() : d(std::make_unique<Impl>()) { SetFont(QFont()); }

TextLayoutEngine::~TextLayoutEngine() = default;

void TextLayoutEngine::SetText(const QString* text) {
    d->text = text;
    d->Restart();
}

void TextLayoutEngine::TextReplaced(qsizetype position, qsizetype removed, qsizetype added) {
    const quint64 oldRevision = d->revision++;
    // A paragraph keeps its direction when its first strong character comes before the edit
    // (no need to look for it again through a long paragraph on every keystroke).
    std::erase_if(d->directions, [&](const auto& entry) {
        return entry.second.strong < 0 || entry.second.strong >= position;
    });
    const qsizetype delta = added - removed;
    const qsizetype editEnd = position + removed;  // in the text before the edit
    auto& rows = d->rows;

    // Every row from the one before the edit on is laid out again; a row that starts inside a
    // word may have taken its start from the rows before it, so go back a little further then.
    const qsizetype row =
        qsizetype(std::upper_bound(rows.begin(), rows.end(), position) - rows.begin()) - 1;
    qsizetype keep = std::max<qsizetype>(0, row - 1);
    auto midWord = [&](qsizetype r) {
        const qsizetype s = rows[r];
        return s > 0 && !d->At(s - 1).isSpace() && !IsParagraphBreak(d->At(s - 1));
    };
    while (keep > 0 && keep > row - 3 &&
           (midWord(keep) || (keep + 1 < qsizetype(rows.size()) && midWord(keep + 1))))
        --keep;

    // The old rows after the edit, shifted, and the ones still waiting from an earlier edit.
    std::vector<qsizetype> tail;
    std::vector<qsizetype> tailParagraphs;
    std::vector<qsizetype> openEnds;
    auto collect = [&](const std::vector<qsizetype>& from, std::vector<qsizetype>& to,
                       qsizetype after) {
        for (auto it = std::lower_bound(from.begin(), from.end(), std::max(editEnd, after));
             it != from.end(); ++it) {
            to.push_back(*it + delta);
        }
    };
    const qsizetype kept = rows[keep];
    collect(rows, tail, kept + 1);
    collect(d->paragraphs, tailParagraphs, kept + 1);
    const bool hadTail = d->tailNext < d->tailRows.size();
    const bool oldComplete = hadTail ? d->tailComplete : d->complete;
    // The rows laid out so far end open unless complete.
    if (!d->complete && !tail.empty()) openEnds.push_back(tail.back());
    if (hadTail) {
        // Only what lies past the rows laid out since the earlier edit: the two lists must join
        // into one ascending list, or every further edit would copy the overlap again.
        auto past = [&](const std::vector<qsizetype>& list) {
            return list.empty() ? kept + 1 : std::max(kept + 1, list.back() - delta + 1);
        };
        std::vector<qsizetype> pending(d->tailRows.begin() + qsizetype(d->tailNext),
                                       d->tailRows.end());
        const qsizetype rowsAfter = past(tail);
        const qsizetype paragraphsAfter = past(tailParagraphs);
        const qsizetype openAfter = past(openEnds);
        collect(pending, tail, rowsAfter);
        collect(d->tailParagraphs, tailParagraphs, paragraphsAfter);
        collect(d->tailOpenEnds, openEnds, openAfter);
    }
    rows.resize(size_t(keep) + 1);
    d->paragraphs.erase(std::upper_bound(d->paragraphs.begin(), d->paragraphs.end(), kept),
                        d->paragraphs.end());
    d->complete = false;
    d->tailRows = std::move(tail);
    d->tailParagraphs = std::move(tailParagraphs);
    d->tailOpenEnds = std::move(openEnds);
    d->tailComplete = oldComplete;
    d->tailNext = 0;
    if (d->tailRows.empty()) d->DropTail();

    // Layouts wholly before the edit still hold, unless it turned their paragraph around.
    std::erase_if(d->cache, [&](const std::unique_ptr<Impl::Block>& b) {
        return b->revision != oldRevision || b->end > position || b->firstRow + b->rows > keep ||
               d->RightToLeft(b->paragraph) != b->rtl;
    });
    for (auto& b : d->cache) b->revision = d->revision;
}

void TextLayoutEngine::SetFont(const QFont& font) {
    d->font = font;
    d->rowHeight = std::max(1, int(std::ceil(QFontMetricsF(font).height())));
    d->Restart();
}

void TextLayoutEngine::SetWidth(qreal width) {
    if (width == d->width) return;
    d->width = width;
    d->Restart();
}

qreal TextLayoutEngine::Width() const { return d->width; }

bool TextLayoutEngine::IsParagraphBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

bool TextLayoutEngine::IsComplete() const { return d->complete; }

bool TextLayoutEngine::LayoutSome(double budgetMs) {
    QElapsedTimer clock;
    clock.start();
    // Chunks sized from the speed so far, so that a slice ends close to its budget.
    for (bool first = true; !d->complete; first = false) {
        const double left = budgetMs - double(clock.nsecsElapsed()) / 1e6;
        const qsizetype chars =
            std::min(kChunkChars, qsizetype(std::max(0.0, left) / d->msPerChar));
        if (!first && chars < kSmallChunkChars) break;
        d->LayoutChunk(std::max(chars, kSmallChunkChars));
    }
    return d->complete;
}

void TextLayoutEngine::EnsureRow(qsizetype row) { d->EnsureRows(row + 2); }

void TextLayoutEngine::EnsurePosition(qsizetype position) { d->EnsurePosition(position); }

bool TextLayoutEngine::IsLaidOut(qsizetype position) const {
    // The last known row is still open until the layout is complete.
    return d->complete || position < d->rows.back();
}

qsizetype TextLayoutEngine::KnownRows() const { return d->RowCount(); }

qsizetype TextLayoutEngine::EstimatedRows() const {
    if (d->complete) return d->RowCount();
    const qsizetype done = d->rows.back();
    const qsizetype finished = d->RowCount() - 1;
    const qsizetype left = d->Size() - done;
    double charsPerRow;
    if (finished > 0 && done > 0) {
        charsPerRow = double(done) / double(finished);
    } else {
        const qreal average = QFontMetricsF(d->font).averageCharWidth();
        charsPerRow = average > 0 ? std::max(1.0, double(d->width / average)) : 80.0;
    }
    return d->RowCount() + qsizetype(double(left) / charsPerRow);
}

qsizetype TextLayoutEngine::RowStart(qsizetype row) { return d->rows[d->Clamp(row)]; }

qsizetype TextLayoutEngine::RowEnd(qsizetype row) { return d->RowEnd(d->Clamp(row)); }

qsizetype TextLayoutEngine::RowContentEnd(qsizetype row) { return d->ContentEnd(d->Clamp(row)); }

qsizetype TextLayoutEngine::RowOf(qsizetype position) { return d->RowOf(position); }

std::vector<qsizetype> TextLayoutEngine::AllRowStarts() {
    while (!d->complete) d->LayoutChunk();
    return d->rows;
}

int TextLayoutEngine::RowHeight() const { return d->rowHeight; }

qreal TextLayoutEngine::CursorToX(qsizetype row, qsizetype position) {
    row = d->Clamp(row);
    position = std::clamp(position, d->rows[row], d->ContentEnd(row));
    const auto [block, line] = d->LineOf(row);
    return line.cursorToX(int(position - block->start));
}

qsizetype TextLayoutEngine::XToCursor(qsizetype row, qreal x) {
    row = d->Clamp(row);
    const auto [block, line] = d->LineOf(row);
    const qsizetype position = block->start + line.xToCursor(x, QTextLine::CursorBetweenCharacters);
    return std::clamp(position, d->rows[row], d->ContentEnd(row));
}

QList<QGlyphRun> TextLayoutEngine::GlyphRuns(qsizetype row) {
    row = d->Clamp(row);
    const auto [block, line] = d->LineOf(row);
    QList<QGlyphRun> runs = line.glyphRuns();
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

qsizetype TextLayoutEngine::VisualRowStart(qsizetype row) { return d->rows[d->Clamp(row)]; }

qsizetype TextLayoutEngine::VisualRowEnd(qsizetype row) {
    row = d->Clamp(row);
    const qsizetype end = d->ContentEnd(row);
    // A row that wrapped after a space: End stops before that space, as Qt's own fields do.
    if (end == d->RowEnd(row) && row + 1 < d->RowCount() && end > d->rows[row] &&
        d->At(end - 1).isSpace())
        return end - 1;
    return end;
}

void TextLayoutEngine::Draw(QPainter* painter, QPointF topLeft, qsizetype firstRow, qreal height,
                            qsizetype selectionStart, qsizetype selectionEnd,
                            const QPalette& palette, qsizetype cursor, const Preedit& preedit) {
    if (!d->text) return;
    const int pitch = d->rowHeight;
    const qsizetype visible = std::max<qsizetype>(1, qsizetype(std::ceil(height / pitch)));
    firstRow = d->Clamp(firstRow);
    d->EnsureRows(firstRow + visible + 1);
    // The row of a position, if it is laid out: one past the rows drawn is not drawn, and
    // finding its row must not lay out the whole text (a caret at the end of a long paste).
    auto shownRow = [&](qsizetype position) -> qsizetype {
        return position >= 0 && IsLaidOut(position) ? d->RowOf(position) : -1;
    };
    const bool composing = !preedit.text.isEmpty();
    const qsizetype preeditRow = composing ? shownRow(preedit.position) : -1;
    const qsizetype caretRow = cursor >= 0 && !composing ? shownRow(cursor) : -1;

    QTextCharFormat selected;
    selected.setBackground(palette.brush(QPalette::Highlight));
    selected.setForeground(palette.brush(QPalette::HighlightedText));
    auto selections = [&](qsizetype start, qsizetype end, qsizetype shiftAt, qsizetype shift) {
        QList<QTextLayout::FormatRange> list;
        qsizetype s = std::max(selectionStart, start);
        qsizetype e = std::min(selectionEnd, end);
        if (s < e) {
            if (s >= shiftAt) s += shift;
            if (e > shiftAt) e += shift;
            list.append({int(s - start), int(e - s), selected});
        }
        return list;
    };

    painter->save();
    painter->setPen(palette.color(QPalette::Text));
    qreal y = topLeft.y();
    const qreal bottom = topLeft.y() + height;
    qsizetype row = firstRow;
    while (row < d->RowCount() && y < bottom) {
        if (row == preeditRow) {
            // The row with the text being composed, laid out on its own with it.
            const qsizetype start = d->rows[row];
            const qsizetype end = d->ContentEnd(row);
            QTextLayout layout;
            const qsizetype at = preedit.position - start;
            QList<QTextLayout::FormatRange> formats =
                selections(start, end, preedit.position, preedit.text.size());
            for (QTextLayout::FormatRange f : preedit.formats) {
                f.start += int(at);
                formats.append(f);
            }
            const int lines =
                d->Lay(layout, start, end, d->ParagraphOf(start), [&](QTextLayout& l) {
                    l.setPreeditArea(int(at), preedit.text);
                    l.setFormats(formats);
                });
            const QRectF rowsRect(-kHuge, y, 2 * kHuge, qreal(std::max(1, lines)) * pitch);
            painter->save();
            painter->setClipRect(rowsRect, Qt::IntersectClip);
            layout.draw(painter, QPointF(topLeft.x(), y), {}, rowsRect);
            if (preedit.cursor >= 0)
                layout.drawCursor(painter, QPointF(topLeft.x(), y), int(at + preedit.cursor), 1);
            painter->restore();
            y += rowsRect.height();
            ++row;
            continue;
        }
        qsizetype last = std::min<qsizetype>(d->RowCount() - 1,
                                             row + qsizetype(std::ceil((bottom - y) / pitch)) - 1);
        if (preeditRow > row) last = std::min(last, preeditRow - 1);
        // A new layout takes spare rows, so that scrolling reuses it.
        auto& b = d->BlockFor(row, row, last - row + kDrawSpareRows);
        const qsizetype blockLast = std::min(last, b.firstRow + b.rows - 1);
        const qsizetype count = blockLast - row + 1;
        const QPointF origin(topLeft.x(), y - qreal(row - b.firstRow) * pitch);
        const qsizetype end = blockLast + 1 < d->RowCount() ? d->rows[blockLast + 1] : d->Size();
        // Only these rows: the block's other lines (and taller fallback glyphs) stay out.
        const QRectF clip(-kHuge, y, 2 * kHuge, qreal(count) * pitch);
        painter->save();
        painter->setClipRect(clip, Qt::IntersectClip);
        b.layout->draw(painter, origin, selections(b.start, end, d->Size() + 1, 0), clip);
        painter->restore();
        if (caretRow >= row && caretRow <= blockLast) {
            // The caret as tall as a row, not as the line's fallback fonts.
            painter->save();
            painter->setClipRect(
                QRectF(-kHuge, y + qreal(caretRow - row) * pitch, 2 * kHuge, pitch),
                Qt::IntersectClip);
            b.layout->drawCursor(painter, origin, int(cursor - b.start), 1);
            painter->restore();
        }
        y += qreal(count) * pitch;
        row = blockLast + 1;
    }
    painter->restore();
}

QRectF TextLayoutEngine::CursorRect(qsizetype firstRow, qsizetype position) {
    const qsizetype row = RowOf(position);
    return QRectF(CursorToX(row, position), qreal(row - firstRow) * d->rowHeight, 1, d->rowHeight);
}

QRectF TextLayoutEngine::CharacterRect(qsizetype firstRow, qsizetype position) {
    const qsizetype row = RowOf(position);
    const qsizetype end = d->ContentEnd(row);
    qsizetype next = position + 1;
    if (next < d->Size() && d->At(position).isHighSurrogate() && d->At(next).isLowSurrogate())
        ++next;
    next = std::min(next, std::max(end, position));
    const qreal x1 = CursorToX(row, position);
    const qreal x2 = CursorToX(row, next);
    return QRectF(std::min(x1, x2), qreal(row - firstRow) * d->rowHeight, std::abs(x2 - x1),
                  d->rowHeight);
}

qsizetype TextLayoutEngine::PreeditOffsetAt(qsizetype firstRow, QPointF point,
                                            const Preedit& preedit) {
    if (!d->text || preedit.text.isEmpty() || !IsLaidOut(preedit.position)) return -1;
    firstRow = d->Clamp(firstRow);
    const qsizetype row = d->RowOf(preedit.position);
    if (row < firstRow) return -1;
    // The row laid out with the preedit, as Draw lays it out.
    const qsizetype start = d->rows[row];
    const qsizetype at = preedit.position - start;
    QTextLayout layout;
    const int lines = d->Lay(layout, start, d->ContentEnd(row), d->ParagraphOf(start),
                             [&](QTextLayout& l) { l.setPreeditArea(int(at), preedit.text); });
    const qsizetype size = preedit.text.size();
    const qreal y = point.y() - qreal(row - firstRow) * d->rowHeight;
    if (y < 0) return -1;
    if (y >= qreal(lines) * d->rowHeight) return preedit.position == d->Size() ? size : -1;
    const QTextLine line = layout.lineAt(int(y / d->rowHeight));
    const qsizetype offset = line.xToCursor(point.x(), QTextLine::CursorBetweenCharacters) - at;
    return offset >= 0 && offset <= size ? offset : -1;
}

}  // namespace kdlg
