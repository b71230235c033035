// SPDX-License-Identifier: MIT
#include "text_units.h"

#include <QTextLayout>
#include <algorithm>
#include <vector>

namespace kalvex::textfield {
namespace {

// Characters looked at on each side of a position before a grapheme or word boundary is
// decided; the window grows only where the boundary lies beyond it (a long word, a long
// cluster).
constexpr qsizetype kWindow = 512;
// The most a window grows to when a long run makes a word move go on.
constexpr qsizetype kMaxWindow = qsizetype(1) << 16;
// How far past a position a cluster that starts before it is looked for when a chunk of the
// layout is cut: longer clusters are not worth a longer look there.
constexpr qsizetype kCutLookAhead = 64;
// Characters looked at on each side of an offset for accessibility items; the window grows
// where an item reaches past it.
constexpr qsizetype kItemWindow = 1024;
// Item boundaries this close to a window's cut may depend on text beyond it, so are not trusted.
constexpr qsizetype kEdgeMargin = 64;

char32_t CodePointAt(QStringView text, qsizetype i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

char32_t CodePointBefore(QStringView text, qsizetype i) {
    const QChar c = text.at(i - 1);
    if (c.isLowSurrogate() && i >= 2 && text.at(i - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(i - 2), c);
    return c.unicode();
}

bool IsRegionalIndicator(char32_t u) { return u >= 0x1F1E6 && u <= 0x1F1FF; }
bool IsHangulLeading(char32_t u) {
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0xA960 && u <= 0xA97F);
}
bool IsPrepend(char32_t u) {
    return (u >= 0x0600 && u <= 0x0605) || u == 0x06DD || u == 0x070F || u == 0x0890 ||
           u == 0x0891 || u == 0x08E2 || u == 0x0D4E || u == 0x110BD || u == 0x110CD;
}

// Whether a grapheme cluster may go on across `i` whatever stands before it, so that a search
// cannot start there: marks, joiners, viramas, modifiers, regional indicators (whose pairing counts
// back to the start of their run), Hangul jamo that join the syllable before, the second half of a
// surrogate pair or of CR LF, and whatever follows a joiner or a prepended mark.
bool MayContinueCluster(QStringView text, qsizetype i) {
    if (i <= 0 || i >= text.size()) return false;
    const QChar c = text.at(i);
    if (c.isLowSurrogate() && text.at(i - 1).isHighSurrogate()) return true;
    if (c == u'\n' && text.at(i - 1) == u'\r') return true;
    const char32_t u = CodePointAt(text, i);
    const char32_t before = CodePointBefore(text, i);
    switch (QChar::category(u)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return true;
        default:
            break;
    }
    // After a joiner or a virama (which Qt joins to the consonant after it).
    if (u == 0x200C || u == 0x200D || before == 0x200D || QChar::combiningClass(before) == 9)
        return true;
    if ((u >= 0x1F3FB && u <= 0x1F3FF) || (u >= 0xE0020 && u <= 0xE007F)) return true;
    if (u == 0x0E33 || u == 0x0EB3) return true;  // Thai and Lao AM are spacing marks
    if (IsRegionalIndicator(u)) return true;
    if ((u >= 0x1160 && u <= 0x11FF) || (u >= 0xD7B0 && u <= 0xD7FF)) return true;
    if (IsHangulLeading(before) && (IsHangulLeading(u) || (u >= 0xAC00 && u <= 0xD7A3)))
        return true;
    return IsPrepend(before);
}

// A position at or before `i` where a grapheme cluster surely starts.
qsizetype ClusterSafeStart(QStringView text, qsizetype i) {
    while (i > 0 && MayContinueCluster(text, i)) --i;
    return i;
}

}  // namespace

// Paragraphs

bool IsParagraphBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

qsizetype BreakLengthAt(QStringView text, qsizetype i) {
    if (i >= text.size() || !IsParagraphBreak(text.at(i))) return 0;
    return text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n' ? 2 : 1;
}

qsizetype BreakLengthBefore(QStringView text, qsizetype i) {
    if (i <= 0 || !IsParagraphBreak(text.at(i - 1))) return 0;
    return text.at(i - 1) == u'\n' && i >= 2 && text.at(i - 2) == u'\r' ? 2 : 1;
}

qsizetype FindParagraphBreak(QStringView text, qsizetype from, qsizetype to) {
    // The layout scans megabytes with this: one comparison for most characters.
    const QChar* data = text.constData();
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = data[i].unicode();
        if ((c <= u'\r' && (c == u'\n' || c == u'\r')) || c == 0x2029) return i;
    }
    return -1;
}

qsizetype FindParagraphStart(QStringView text, qsizetype position) {
    // Megabytes back on a text with no line break: one comparison for most characters.
    const QChar* data = text.constData();
    for (qsizetype i = position; i > 0; --i) {
        const char16_t c = data[i - 1].unicode();
        if ((c <= u'\r' && (c == u'\n' || c == u'\r')) || c == 0x2029) return i;
    }
    return 0;
}

std::pair<qsizetype, qsizetype> ParagraphAround(QStringView text, qsizetype position) {
    qsizetype start = position;
    while (start > 0 && !IsParagraphBreak(text.at(start - 1))) --start;
    qsizetype end = position;
    while (end < text.size() && !IsParagraphBreak(text.at(end))) ++end;
    return {start, end + BreakLengthAt(text, end)};
}

bool ParagraphIsRightToLeft(QStringView text, qsizetype position) {
    for (qsizetype i = FindParagraphStart(text, position); i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (IsParagraphBreak(c)) return false;
        if (c.isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()) continue;
        switch (QChar::direction(CodePointAt(text, i))) {
            case QChar::DirL:
                return false;
            case QChar::DirR:
            case QChar::DirAL:
                return true;
            default:
                break;
        }
    }
    return false;
}

// Grapheme clusters

qsizetype NextGrapheme(QStringView text, qsizetype position) {
    const qsizetype size = text.size();
    if (position >= size) return size;
    position = std::max<qsizetype>(position, 0);
    qsizetype start = ClusterSafeStart(text, position);
    if (start < position) {
        // Where a cluster starts at `position` the search starts there too. Qt's finder reads
        // the characters after Indic text (an emoji, a CR LF) as of that script, and would stop
        // inside them.
        const qsizetype end = std::min(size, position + kCutLookAhead);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.sliced(start, end - start));
        finder.setPosition(position - start);
        if (finder.isAtBoundary()) start = position;
    }
    for (qsizetype window = kWindow;; window *= 4) {
        qsizetype end = std::min(size, position + window);
        if (end < size && text.at(end).isLowSurrogate()) ++end;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.sliced(start, end - start));
        finder.setPosition(position - start);
        const qsizetype next = finder.toNextBoundary();
        // A cluster that reaches the window's end may go on past it.
        if (next >= 0 && (start + next < end || end == size)) return start + next;
    }
}

qsizetype PreviousGrapheme(QStringView text, qsizetype position) {
    position = std::min(position, text.size());
    if (position <= 0) return 0;
    // Boundaries before `position` depend only on the text before it, from a cluster start on.
    const qsizetype start = ClusterSafeStart(text, position - 1);
    // A position inside a surrogate pair keeps the pair whole for the finder.
    const qsizetype end = position < text.size() && text.at(position).isLowSurrogate() &&
                                  text.at(position - 1).isHighSurrogate()
                              ? position + 1
                              : position;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.sliced(start, end - start));
    finder.setPosition(position - start);
    return start + std::max<qsizetype>(finder.toPreviousBoundary(), 0);
}

qsizetype GraphemeBoundaryFrom(QStringView text, qsizetype contextStart, qsizetype position) {
    const qsizetype windowEnd = std::min(text.size(), position + kCutLookAhead);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + contextStart,
                               windowEnd - contextStart);
    finder.setPosition(position - contextStart);
    if (finder.isAtBoundary()) return position;
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? windowEnd : contextStart + next;
}

// Words

// A word move that runs to the window's edge goes on from the last character it passed there:
// a fresh move from that character skips the same kind of characters (word, punctuation or
// white space) as the move was skipping, so the windows need not overlap more, and a long run
// costs a pass over the run in windows of bounded size.
qsizetype NextWordPosition(QStringView text, qsizetype position) {
    const qsizetype size = text.size();
    position = std::clamp<qsizetype>(position, 0, size);
    if (position == size) return size;
    // At the end of a paragraph the next one starts.
    if (const qsizetype lineBreak = BreakLengthAt(text, position)) return position + lineBreak;
    for (qsizetype from = position, window = kWindow;; window = std::min(window * 4, kMaxWindow)) {
        qsizetype end = std::min(size, from + window);
        if (end < size && text.at(end).isLowSurrogate()) ++end;
        qsizetype paragraphEnd = from;
        while (paragraphEnd < end && !IsParagraphBreak(text.at(paragraphEnd))) ++paragraphEnd;
        const QTextLayout layout(text.sliced(from, paragraphEnd - from).toString());
        const qsizetype next = from + layout.nextCursorPosition(0, QTextLayout::SkipWords);
        if (next < paragraphEnd || paragraphEnd < end || end == size) return next;
        from = end - (text.at(end - 1).isLowSurrogate() ? 2 : 1);
    }
}

qsizetype PreviousWordPosition(QStringView text, qsizetype position) {
    position = std::clamp<qsizetype>(position, 0, text.size());
    if (position == 0) return 0;
    // At the start of a paragraph the previous one ends (before its line break).
    if (const qsizetype lineBreak = BreakLengthBefore(text, position)) return position - lineBreak;
    for (qsizetype to = position, window = kWindow;; window = std::min(window * 4, kMaxWindow)) {
        qsizetype start = std::max<qsizetype>(0, to - window);
        if (start > 0 && text.at(start).isLowSurrogate()) --start;
        qsizetype paragraphStart = to;
        while (paragraphStart > start && !IsParagraphBreak(text.at(paragraphStart - 1)))
            --paragraphStart;
        const QTextLayout layout(text.sliced(paragraphStart, to - paragraphStart).toString());
        const qsizetype previous =
            paragraphStart +
            layout.previousCursorPosition(int(to - paragraphStart), QTextLayout::SkipWords);
        if (previous > paragraphStart || paragraphStart > start || start == 0) return previous;
        to = start + (text.at(start).isHighSurrogate() ? 2 : 1);
    }
}

// Accessibility items

std::pair<qsizetype, qsizetype> BoundaryItem(QStringView text,
                                             QTextBoundaryFinder::BoundaryType type,
                                             qsizetype offset, int direction) {
    using Range = std::pair<qsizetype, qsizetype>;
    constexpr Range kNone{-1, -1};
    const qsizetype size = text.size();
    for (qsizetype window = kItemWindow;; window *= 4) {
        qsizetype from = std::max<qsizetype>(0, offset - window);
        qsizetype to = std::min(size, offset + window);
        if (from > 0 && text.at(from).isLowSurrogate()) --from;
        if (to < size && text.at(to).isLowSurrogate()) ++to;
        std::vector<qsizetype> bounds{from};
        QTextBoundaryFinder finder(type, text.sliced(from, to - from));
        for (qsizetype b = finder.toNextBoundary(); b > 0 && b < to - from;
             b = finder.toNextBoundary()) {
            const auto reasons = finder.boundaryReasons();
            if (reasons & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem))
                bounds.push_back(from + b);
        }
        bounds.push_back(to);
        const auto trusted = [&](qsizetype b) {
            return (from == 0 || b - from >= kEdgeMargin) && (to == size || to - b >= kEdgeMargin);
        };
        // The first boundary after `b`, and the last at or before it.
        const auto after = [&](qsizetype b) {
            return *std::upper_bound(bounds.begin(), bounds.end(), b);
        };
        const auto atOrBefore = [&](qsizetype b) {
            return *(std::upper_bound(bounds.begin(), bounds.end(), b) - 1);
        };

        Range item = kNone;
        bool decided = true;
        if (direction == 0) {
            item = {atOrBefore(offset), after(offset)};
            decided = trusted(item.first) && trusted(item.second);
        } else if (direction < 0) {
            const qsizetype end = atOrBefore(offset);
            decided = trusted(end);
            if (decided && end > 0) {
                item = {atOrBefore(end - 1), end};
                decided = trusted(item.first);
            }
        } else {
            const qsizetype start = after(offset);
            decided = trusted(start);
            if (decided && start < size) {
                item = {start, after(start)};
                decided = trusted(item.second);
            }
        }
        if (decided || (from == 0 && to == size)) return item;
    }
}

}  // namespace kalvex::textfield
