// SPDX-License-Identifier: MIT
#include "textfield/edit_buffer.h"

#include "text_units.h"

namespace kalvex::textfield {
namespace {

// Slack a string may keep past its size before it is given back: large enough that typing
// never reallocates on each key, small enough that a cleared text does not keep its memory.
constexpr qsizetype kSlackChars = qsizetype(1) << 16;

qsizetype StepBytes(const QString& removed, const QString& inserted) {
    return (removed.size() + inserted.size()) * qsizetype(sizeof(QChar));
}

// Below this the copy an edit may make first is too quick to be worth making ahead of time.
constexpr qsizetype kLongTextChars = qsizetype(1) << 20;

// The same text in a buffer of its own size, so that a step never keeps a larger allocation
// alive behind it.
QString Exact(const QString& text) {
    if (text.capacity() - text.size() <= kSlackChars) return text;
    return QString(text.constData(), text.size());
}

void GiveBackSlack(QString& text) {
    if (text.capacity() - text.size() > std::max(text.size(), kSlackChars)) text.squeeze();
}

// What a double-click treats as white space and as punctuation between words: the characters
// QTextCursor's word selection stops at.
bool IsWordSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == QChar::Nbsp || c == QChar::LineSeparator ||
           c == u'\u3000';  // the ideographic space between CJK words
}
bool IsWordSeparator(QChar c) {
    return QStringView(u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|").contains(c);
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

bool EditBuffer::NeedsRoomForEdits() const {
    return m_text.size() >= kLongTextChars &&
           (!m_text.isDetached() || m_text.capacity() - m_text.size() < kSlackChars / 2);
}

void EditBuffer::MakeRoomForEdits() {
    if (!NeedsRoomForEdits()) return;
    // A text that arrived whole shares its characters with the step that brought it. The step
    // lets go of them (to take them back from the text if it is undone), so that they are not
    // held twice once the text is edited.
    if (!m_undo.empty()) {
        Step& last = m_undo.back();
        if (!last.insertedIsText && last.inserted.size() == m_text.size() &&
            last.inserted.constData() == m_text.constData()) {
            m_undoBytes -= StepBytes({}, last.inserted);
            last.inserted = QString();
            last.insertedIsText = true;
            m_groupOpen = false;  // nothing typed joins it
        }
    }
    // A text someone else still holds (its sender, say) is left as it is: a copy made now would
    // be held beside theirs even if the text is never edited. The first edit makes it.
    if (m_text.isDetached()) m_text.reserve(m_text.size() + kSlackChars);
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
    else if (BreakLengthBefore(m_text, m_cursor) == 2)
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

EditBuffer::Change EditBuffer::Replace(qsizetype start, qsizetype end, const QString& edit,
                                       EditKind kind) {
    if (start == end && edit.isEmpty()) return {};
    // A lone CR and an LF that the edit brings together would read as one CR LF, and a line
    // break would be lost: the CR gets an LF of its own in the same step, so that both stay line
    // breaks and no character is rewritten. (Characters typed one by one as CR and LF are the
    // CR LF they make.)
    QString text = edit;
    const QChar after = end < m_text.size() ? m_text.at(end) : QChar();
    const QChar first = edit.isEmpty() ? after : edit.front();
    const bool typedAfterCr = kind == EditKind::kTyping && !m_undo.empty() &&
                              m_undo.back().cursorAfter == start && m_cursor == start &&
                              m_undo.back().inserted.endsWith(u'\r');
    if (start > 0 && m_text.at(start - 1) == u'\r' && first == u'\n' && !typedAfterCr)
        text.prepend(u'\n');
    if (edit.endsWith(u'\r') && after == u'\n') text.append(u'\n');
    if (m_beforeEdit) m_beforeEdit();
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
    const bool joinsTyping = last && step.kind == EditKind::kTyping &&
                             (last->kind == EditKind::kTyping || last->kind == EditKind::kComposed);
    if (joinsTyping && step.removed.isEmpty() &&
        last->position + last->inserted.size() == step.position) {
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
                  (back.inserted.isEmpty() || !IsParagraphBreak(back.inserted.back()));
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
    if (m_beforeEdit) m_beforeEdit();
    if (undo && step.insertedIsText) {
        // The step inserted the whole text: take it back rather than copy it.
        step.insertedIsText = false;
        step.inserted = std::move(m_text);
        m_undoBytes += StepBytes({}, step.inserted);
        m_text = step.removed;
    } else {
        // Undo puts back what the step removed; redo puts back what it inserted.
        m_text.replace(step.position, (undo ? step.inserted : step.removed).size(),
                       undo ? step.removed : step.inserted);
        GiveBackSlack(m_text);
    }
    const QString& out = undo ? step.inserted : step.removed;
    const QString& in = undo ? step.removed : step.inserted;
    m_cursor = undo ? step.cursorBefore : step.cursorAfter;
    m_anchor = undo ? step.anchorBefore : step.anchorAfter;
    if (undo && step.cursorBefore == step.anchorBefore && step.inserted.isEmpty())
        m_cursor = m_anchor = step.position + step.removed.size();
    m_groupOpen = false;
    Change change{step.position, out.size(), in.size(), out};
    to.push_back(std::move(step));
    TrimHistory();  // a text taken back counts again
    return change;
}

// Boundaries

qsizetype EditBuffer::NextGrapheme(qsizetype position) const {
    return kalvex::textfield::NextGrapheme(m_text, position);
}

qsizetype EditBuffer::PreviousGrapheme(qsizetype position) const {
    return kalvex::textfield::PreviousGrapheme(m_text, position);
}

qsizetype EditBuffer::NextWordPosition(qsizetype position) const {
    return kalvex::textfield::NextWordPosition(m_text, position);
}

qsizetype EditBuffer::PreviousWordPosition(qsizetype position) const {
    return kalvex::textfield::PreviousWordPosition(m_text, position);
}

std::pair<qsizetype, qsizetype> EditBuffer::WordAt(qsizetype position) const {
    const qsizetype size = m_text.size();
    position = Snap(m_text, position, position);

    // A run of the field's run characters is one word between white space, though some of
    // them would otherwise stop a word: its character under the pointer, or just before a space
    // or the end.
    const auto inRun = [&](qsizetype i) { return m_isRunCharacter(m_text.at(i)); };
    qsizetype at = -1;
    if (m_isRunCharacter) {
        if (position < size && inRun(position))
            at = position;
        else if (position > 0 && inRun(position - 1) &&
                 (position == size || m_text.at(position).isSpace()))
            at = position - 1;
    }
    if (at >= 0) {
        qsizetype start = at, end = at + 1;
        bool symbols = false;
        while (start > 0 && inRun(start - 1)) --start;
        while (end < size && inRun(end)) ++end;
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
    const auto paragraphEnd = [&](qsizetype i) {
        return i == size || IsParagraphBreak(m_text.at(i));
    };
    qsizetype start = position;
    const bool atParagraphStart = position == 0 || IsParagraphBreak(m_text.at(position - 1));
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
    return ParagraphAround(m_text, Snap(m_text, position, position));
}

}  // namespace kalvex::textfield
