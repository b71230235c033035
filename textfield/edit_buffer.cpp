// SPDX-License-Identifier: MIT
#include "textfield/edit_buffer.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace kalvex::textfield {
namespace {

// Characters looked at on each side of a position before a boundary is decided; the window
// grows only where the boundary lies beyond it (a long word, a long cluster).
constexpr qsizetype kWindow = 512;
// The most a window grows to when a long run makes a search go on.
constexpr qsizetype kMaxWindow = qsizetype(1) << 16;
// Slack a string may keep past its size before it is given back: large enough that typing
// never reallocates on each key, small enough that a cleared text does not keep its memory.
constexpr qsizetype kSlackChars = qsizetype(1) << 16;

qsizetype StepBytes(const QString& removed, const QString& inserted) {
    return (removed.size() + inserted.size()) * qsizetype(sizeof(QChar));
}

bool IsBreak(QChar c) { return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator; }

// The same text in a buffer of its own size, so that a step never keeps a larger allocation
// alive behind it.
QString Exact(const QString& text) {
    if (text.capacity() - text.size() <= kSlackChars) return text;
    return QString(text.constData(), text.size());
}

void GiveBackSlack(QString& text) {
    if (text.capacity() - text.size() > std::max(text.size(), kSlackChars)) text.squeeze();
}

char32_t CodePointAt(const QString& text, qsizetype i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

char32_t CodePointBefore(const QString& text, qsizetype i) {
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
bool MayContinueCluster(const QString& text, qsizetype i) {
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
qsizetype ClusterSafeStart(const QString& text, qsizetype i) {
    while (i > 0 && MayContinueCluster(text, i)) --i;
    return i;
}

// The paragraph break at `i`, in characters (CR LF is one break), or 0 if none.
qsizetype BreakAt(const QString& text, qsizetype i) {
    if (i >= text.size() || !IsBreak(text.at(i))) return 0;
    return text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n' ? 2 : 1;
}

// The paragraph break that ends just before `i`, in characters, or 0 if none.
qsizetype BreakBefore(const QString& text, qsizetype i) {
    if (i <= 0 || !IsBreak(text.at(i - 1))) return 0;
    return text.at(i - 1) == u'\n' && i >= 2 && text.at(i - 2) == u'\r' ? 2 : 1;
}

// What a double-click treats as white space and as punctuation between words: the characters
// QTextCursor's word selection stops at.
bool IsWordSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == QChar::Nbsp || c == QChar::LineSeparator;
}
bool IsWordSeparator(QChar c) {
    return QStringView(u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|").contains(c);
}

bool IsBase64Char(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
           u == '/' || u == '=';
}

}  // namespace

// Text, caret and selection

EditBuffer::Change EditBuffer::SetText(const QString& text) {
    Change change{0, m_text.size(), text.size(), std::move(m_text)};
    m_text = text;
    m_cursor = m_anchor = 0;
    m_undo.clear();
    m_redo.clear();
    m_undoBytes = 0;
    m_groupOpen = false;
    return change;
}

QString EditBuffer::SelectedText() const {
    return m_text.sliced(SelectionStart(), SelectionEnd() - SelectionStart());
}

namespace {

// Clamps to the text and steps off the middle of a surrogate pair or of CR LF, in the
// direction of the move.
qsizetype Snap(const QString& text, qsizetype position, qsizetype from) {
    position = std::clamp<qsizetype>(position, 0, text.size());
    if (position > 0 && position < text.size()) {
        const QChar before = text.at(position - 1), at = text.at(position);
        if ((before.isHighSurrogate() && at.isLowSurrogate()) || (before == u'\r' && at == u'\n'))
            position += position < from ? -1 : 1;
    }
    return position;
}

}  // namespace

void EditBuffer::SetCursor(qsizetype position, bool keepAnchor) {
    position = Snap(m_text, position, m_cursor);
    const qsizetype anchor = keepAnchor ? m_anchor : position;
    if (position != m_cursor || anchor != m_anchor) m_groupOpen = false;
    m_cursor = position;
    m_anchor = anchor;
}

void EditBuffer::SetSelection(qsizetype anchor, qsizetype cursor) {
    anchor = Snap(m_text, anchor, m_anchor);
    cursor = Snap(m_text, cursor, m_cursor);
    if (anchor != m_anchor || cursor != m_cursor) m_groupOpen = false;
    m_anchor = anchor;
    m_cursor = cursor;
}

void EditBuffer::SelectAll() { SetSelection(0, m_text.size()); }

// Edits

EditBuffer::Change EditBuffer::ReplaceSelection(const QString& text, EditKind kind) {
    return Replace(SelectionStart(), SelectionEnd(), text, kind);
}

EditBuffer::Change EditBuffer::DeleteBackward() {
    if (HasSelection()) return Replace(SelectionStart(), SelectionEnd(), {}, EditKind::kOther);
    if (m_cursor == 0) return {};
    // One code point; a CR LF goes whole, as the one line break it shows.
    qsizetype start = m_cursor - 1;
    if (m_text.at(start).isLowSurrogate() && start > 0 && m_text.at(start - 1).isHighSurrogate())
        --start;
    else if (BreakBefore(m_text, m_cursor) == 2)
        --start;
    return Replace(start, m_cursor, {}, EditKind::kDeleting);
}

EditBuffer::Change EditBuffer::DeleteForward() {
    if (HasSelection()) return Replace(SelectionStart(), SelectionEnd(), {}, EditKind::kOther);
    if (m_cursor >= m_text.size()) return {};
    return Replace(m_cursor, NextGrapheme(m_cursor), {}, EditKind::kDeleting);
}

EditBuffer::Change EditBuffer::DeleteWordBackward() {
    if (HasSelection()) return Replace(SelectionStart(), SelectionEnd(), {}, EditKind::kOther);
    return Replace(PreviousWordPosition(m_cursor), m_cursor, {}, EditKind::kOther);
}

EditBuffer::Change EditBuffer::DeleteWordForward() {
    if (HasSelection()) return Replace(SelectionStart(), SelectionEnd(), {}, EditKind::kOther);
    return Replace(m_cursor, NextWordPosition(m_cursor), {}, EditKind::kOther);
}

EditBuffer::Change EditBuffer::Replace(qsizetype start, qsizetype end, const QString& text,
                                       EditKind kind) {
    if (start == end && text.isEmpty()) return {};
    Step step{start, {}, Exact(text), m_cursor, m_anchor, 0, 0, kind};
    if (start == 0 && end == m_text.size()) {
        // The whole text goes: hand its buffer to the step rather than copy it.
        step.removed = std::move(m_text);
        GiveBackSlack(step.removed);
        m_text = step.inserted;
    } else {
        step.removed = m_text.sliced(start, end - start);
        m_text.replace(start, end - start, text);
        GiveBackSlack(m_text);
    }
    m_cursor = m_anchor = start + text.size();
    step.cursorAfter = step.anchorAfter = m_cursor;
    Change change{start, end - start, text.size(), step.removed};
    Record(std::move(step));
    return change;
}

// Undo history

void EditBuffer::Record(Step step) {
    // Any new edit ends what could be redone.
    for (const Step& s : m_redo) m_undoBytes -= StepBytes(s.removed, s.inserted);
    m_redo.clear();

    Step* last = m_groupOpen && !m_undo.empty() ? &m_undo.back() : nullptr;
    if (last && last->kind == step.kind && step.kind == EditKind::kTyping &&
        step.removed.isEmpty() && last->position + last->inserted.size() == step.position) {
        m_undoBytes += StepBytes({}, step.inserted);
        last->inserted += step.inserted;
        last->cursorAfter = step.cursorAfter;
        last->anchorAfter = step.anchorAfter;
    } else if (last && last->kind == step.kind && step.kind == EditKind::kDeleting &&
               last->inserted.isEmpty() && step.inserted.isEmpty() &&
               (step.position + step.removed.size() == last->position ||
                step.position == last->position)) {
        m_undoBytes += StepBytes(step.removed, {});
        if (step.position < last->position) {
            last->removed.prepend(step.removed);  // Backspace
            last->position = step.position;
        } else {
            last->removed += step.removed;  // Delete
        }
        last->cursorAfter = step.cursorAfter;
        last->anchorAfter = step.anchorAfter;
    } else {
        m_undoBytes += StepBytes(step.removed, step.inserted);
        m_undo.push_back(std::move(step));
    }
    // A line break typed ends the group, as does anything that is not typing or deleting.
    const Step& back = m_undo.back();
    m_groupOpen = back.kind != EditKind::kOther &&
                  (back.inserted.isEmpty() || !IsBreak(back.inserted.back()));
    TrimHistory();
}

void EditBuffer::TrimHistory() {
    // Oldest first: the bottom of the undo stack, then the far end of the redo stack.
    while (m_undoBytes > m_undoLimitBytes && !(m_undo.empty() && m_redo.empty())) {
        std::deque<Step>& from = m_undo.empty() ? m_redo : m_undo;
        m_undoBytes -= StepBytes(from.front().removed, from.front().inserted);
        from.pop_front();
    }
    if (m_undo.empty()) m_groupOpen = false;
}

void EditBuffer::SetUndoLimitBytes(qsizetype bytes) {
    m_undoLimitBytes = std::max<qsizetype>(bytes, 0);
    TrimHistory();
}

EditBuffer::Change EditBuffer::Undo() { return Replay(m_undo, m_redo, true); }

EditBuffer::Change EditBuffer::Redo() { return Replay(m_redo, m_undo, false); }

EditBuffer::Change EditBuffer::Replay(std::deque<Step>& from, std::deque<Step>& to, bool undo) {
    if (from.empty()) return {};
    Step step = std::move(from.back());
    from.pop_back();
    // Undo puts back what the step removed; redo puts back what it inserted.
    const QString& out = undo ? step.inserted : step.removed;
    const QString& in = undo ? step.removed : step.inserted;
    m_text.replace(step.position, out.size(), in);
    GiveBackSlack(m_text);
    m_cursor = undo ? step.cursorBefore : step.cursorAfter;
    m_anchor = undo ? step.anchorBefore : step.anchorAfter;
    m_groupOpen = false;
    Change change{step.position, out.size(), in.size(), out};
    to.push_back(std::move(step));
    return change;
}

// Boundaries

qsizetype EditBuffer::NextGrapheme(qsizetype position) const {
    const qsizetype size = m_text.size();
    if (position >= size) return size;
    position = std::max<qsizetype>(position, 0);
    const qsizetype start = ClusterSafeStart(m_text, position);
    for (qsizetype window = kWindow;; window *= 4) {
        qsizetype end = std::min(size, position + window);
        if (end < size && m_text.at(end).isLowSurrogate()) ++end;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme,
                                   QStringView(m_text).sliced(start, end - start));
        finder.setPosition(position - start);
        const qsizetype next = finder.toNextBoundary();
        // A cluster that reaches the window's end may go on past it.
        if (next >= 0 && (start + next < end || end == size)) return start + next;
    }
}

qsizetype EditBuffer::PreviousGrapheme(qsizetype position) const {
    position = std::min(position, m_text.size());
    if (position <= 0) return 0;
    // Boundaries before `position` depend only on the text before it, from a cluster start on.
    const qsizetype start = ClusterSafeStart(m_text, position - 1);
    // A position inside a surrogate pair keeps the pair whole for the finder.
    const qsizetype end = position < m_text.size() && m_text.at(position).isLowSurrogate() &&
                                  m_text.at(position - 1).isHighSurrogate()
                              ? position + 1
                              : position;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme,
                               QStringView(m_text).sliced(start, end - start));
    finder.setPosition(position - start);
    return start + std::max<qsizetype>(finder.toPreviousBoundary(), 0);
}

// A word move that runs to the window's edge goes on from the last character it passed there:
// a fresh move from that character skips the same kind of characters (word, punctuation or
// white space) as the move was skipping, so the windows need not overlap more, and a long run
// costs a pass over the run in windows of bounded size.
qsizetype EditBuffer::NextWordPosition(qsizetype position) const {
    const qsizetype size = m_text.size();
    position = std::clamp<qsizetype>(position, 0, size);
    if (position == size) return size;
    // At the end of a paragraph the next one starts.
    if (const qsizetype lineBreak = BreakAt(m_text, position)) return position + lineBreak;
    for (qsizetype from = position, window = kWindow;; window = std::min(window * 4, kMaxWindow)) {
        qsizetype end = std::min(size, from + window);
        if (end < size && m_text.at(end).isLowSurrogate()) ++end;
        qsizetype paragraphEnd = from;
        while (paragraphEnd < end && !IsBreak(m_text.at(paragraphEnd))) ++paragraphEnd;
        const QTextLayout layout(m_text.sliced(from, paragraphEnd - from));
        const qsizetype next = from + layout.nextCursorPosition(0, QTextLayout::SkipWords);
        if (next < paragraphEnd || paragraphEnd < end || end == size) return next;
        from = end - (m_text.at(end - 1).isLowSurrogate() ? 2 : 1);
    }
}

qsizetype EditBuffer::PreviousWordPosition(qsizetype position) const {
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    if (position == 0) return 0;
    // At the start of a paragraph the previous one ends (before its line break).
    if (const qsizetype lineBreak = BreakBefore(m_text, position)) return position - lineBreak;
    for (qsizetype to = position, window = kWindow;; window = std::min(window * 4, kMaxWindow)) {
        qsizetype start = std::max<qsizetype>(0, to - window);
        if (start > 0 && m_text.at(start).isLowSurrogate()) --start;
        qsizetype paragraphStart = to;
        while (paragraphStart > start && !IsBreak(m_text.at(paragraphStart - 1))) --paragraphStart;
        const QTextLayout layout(m_text.sliced(paragraphStart, to - paragraphStart));
        const qsizetype previous =
            paragraphStart +
            layout.previousCursorPosition(int(to - paragraphStart), QTextLayout::SkipWords);
        if (previous > paragraphStart || paragraphStart > start || start == 0) return previous;
        to = start + (m_text.at(start).isHighSurrogate() ? 2 : 1);
    }
}

std::pair<qsizetype, qsizetype> EditBuffer::WordAt(qsizetype position) const {
    const qsizetype size = m_text.size();
    position = Snap(m_text, position, position);

    // A Base64 run is one word between white space, though '+', '/' and '=' would otherwise
    // stop a word: its character under the pointer, or just before a space or the end.
    qsizetype at = -1;
    if (position < size && IsBase64Char(m_text.at(position)))
        at = position;
    else if (position > 0 && IsBase64Char(m_text.at(position - 1)) &&
             (position == size || m_text.at(position).isSpace()))
        at = position - 1;
    if (at >= 0) {
        qsizetype start = at, end = at + 1;
        bool symbols = false;
        while (start > 0 && IsBase64Char(m_text.at(start - 1))) --start;
        while (end < size && IsBase64Char(m_text.at(end))) ++end;
        for (qsizetype i = start; i < end && !symbols; ++i)
            symbols = !m_text.at(i).isLetterOrNumber();
        if (symbols && (start == 0 || m_text.at(start - 1).isSpace()) &&
            (end == size || m_text.at(end).isSpace()))
            return {start, end};
    }

    // Otherwise as a plain text edit selects the word under the pointer: back to where the
    // word (or run of punctuation) after the pointer starts, then on to where it ends.
    const auto space = [&](qsizetype i) { return IsWordSpace(m_text.at(i)); };
    const auto separator = [&](qsizetype i) { return IsWordSeparator(m_text.at(i)); };
    const auto paragraphEnd = [&](qsizetype i) { return i == size || IsBreak(m_text.at(i)); };
    qsizetype start = position;
    const bool atParagraphStart = position == 0 || IsBreak(m_text.at(position - 1));
    if (!atParagraphStart &&
        !(paragraphEnd(position) && (space(position - 1) || separator(position - 1))))
        start = PreviousWordPosition(paragraphEnd(position) ? position : position + 1);
    qsizetype end = start;
    if (!paragraphEnd(end) && separator(end)) {
        while (!paragraphEnd(end) && separator(end)) ++end;
    } else {
        while (!paragraphEnd(end) && !space(end) && !separator(end)) ++end;
    }
    if (start == end && !paragraphEnd(position)) return {position, NextGrapheme(position)};
    return {start, end};
}

std::pair<qsizetype, qsizetype> EditBuffer::ParagraphAt(qsizetype position) const {
    position = Snap(m_text, position, position);
    qsizetype start = position;
    while (start > 0 && !IsBreak(m_text.at(start - 1))) --start;
    qsizetype end = position;
    while (end < m_text.size() && !IsBreak(m_text.at(end))) ++end;
    return {start, end + BreakAt(m_text, end)};
}

}  // namespace kalvex::textfield
