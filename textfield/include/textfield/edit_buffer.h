// SPDX-License-Identifier: MIT
// The text of a field with its caret, selection and undo history, and no widget and no layout.
// Every change is reported as one Change, which the layout and the widget's notifications
// follow. The text is kept exactly as written or pasted: no line break or space is rewritten.
#pragma once

#include <QString>
#include <algorithm>
#include <deque>
#include <functional>
#include <utility>

namespace kalvex::textfield {

class EditBuffer {
  public:
    // `removed` characters at `position` were replaced by `added` characters.
    struct Change {
        qsizetype position = 0;
        qsizetype removed = 0;
        qsizetype added = 0;
        // The characters removed, for notifications (shared with the undo step or the old text,
        // so it costs no copy).
        QString removedText;
        bool IsNone() const { return removed == 0 && added == 0; }
    };

    // How an edit joins the history: characters typed one after another undo together, as do
    // deletions with Backspace or Delete one after another. An input method's commit starts a
    // step of its own, which the characters typed right after it join, as in Qt's fields;
    // anything else is a step of its own.
    enum class EditKind { kTyping, kDeleting, kComposed, kOther };

    // What the undo history may hold, in bytes of text (removed and inserted texts together).
    // Older steps go first when it is full; a single edit larger than the bound cannot be undone
    // and clears the history, as in editors that bound their memory.
    static constexpr qsizetype kDefaultUndoLimitBytes = qsizetype(32) << 20;

    const QString& Text() const { return m_text; }
    // New text, caret at the start, history cleared.
    Change SetText(const QString& text);

    // Called just before an edit changes the text (SetText apart), and only when one will: a holder
    // of another reference to the text can let go of it, so that a long text is edited in place
    // rather than copied first.
    void SetBeforeEdit(std::function<void()> hook) { m_beforeEdit = std::move(hook); }

    // Whether the next edit of a long text would have to copy all of it first: a text that just
    // arrived shares its characters with its sender (or the undo history), or has no room to
    // grow. MakeRoomForEdits makes that copy ahead of time, when nobody is waiting for a key,
    // unless someone outside the buffer still holds the text.
    bool NeedsRoomForEdits() const;
    void MakeRoomForEdits();

    qsizetype Cursor() const { return m_cursor; }
    qsizetype Anchor() const { return m_anchor; }
    qsizetype SelectionStart() const { return std::min(m_cursor, m_anchor); }
    qsizetype SelectionEnd() const { return std::max(m_cursor, m_anchor); }
    bool HasSelection() const { return m_cursor != m_anchor; }
    QString SelectedText() const;
    // Moves the caret (clamped to the text, never between the halves of a surrogate pair); with
    // keepAnchor the selection stretches from the anchor. Ends the current typing group.
    void SetCursor(qsizetype position, bool keepAnchor = false);
    void SetSelection(qsizetype anchor, qsizetype cursor);
    void SelectAll();

    // Replaces the selection (or inserts at the caret) and leaves the caret after the new text.
    Change ReplaceSelection(const QString& text, EditKind kind = EditKind::kOther);
    // Backspace and Delete with no selection: one code point back (a base letter keeps its
    // combining marks until they are deleted one by one), one grapheme cluster forward. With a
    // selection both delete it.
    Change DeleteBackward();
    Change DeleteForward();
    // Ctrl+Backspace and Ctrl+Delete: to the previous and the next word position.
    Change DeleteWordBackward();
    Change DeleteWordForward();

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // Each restores the text and the caret and selection as they were around the step; undoing
    // a deletion made with no selection puts the caret after the text it brings back, as Qt's
    // fields do.
    Change Undo();
    Change Redo();
    void SetUndoLimitBytes(qsizetype bytes);
    qsizetype UndoBytes() const { return m_undoBytes; }

    // Logical boundaries, found from the text around `position` only (never a pass over the
    // whole text). Graphemes and words as QTextBoundaryFinder defines them.
    qsizetype NextGrapheme(qsizetype position) const;
    qsizetype PreviousGrapheme(qsizetype position) const;
    // Ctrl+Right and Ctrl+Left, as QTextLayout's word moves (SkipWords) go.
    qsizetype NextWordPosition(qsizetype position) const;
    qsizetype PreviousWordPosition(qsizetype position) const;
    // The word around `position` (double-click): [start, end); the grapheme there if no word.
    std::pair<qsizetype, qsizetype> WordAt(qsizetype position) const;
    // Characters a double click takes as one word from white space to white space, where a
    // run of them holds one that would otherwise stop a word (a Base64 run with '+', '/' or
    // '='). None by default: words as in a plain text edit.
    using CharacterClass = bool (*)(QChar);
    void SetWordRunCharacters(CharacterClass isRunCharacter) { m_isRunCharacter = isRunCharacter; }
    // The paragraph around `position` (triple-click), line break included: [start, end).
    std::pair<qsizetype, qsizetype> ParagraphAt(qsizetype position) const;

  private:
    struct Step {
        qsizetype position;
        QString removed;
        QString inserted;
        qsizetype cursorBefore, anchorBefore;
        qsizetype cursorAfter, anchorAfter;
        EditKind kind;
        // `inserted` was let go of: it is the whole text for as long as the step is the last
        // one done, and is taken back from the text when the step is undone.
        bool insertedIsText = false;
    };

    Change Replace(qsizetype start, qsizetype end, const QString& text, EditKind kind);
    // Moves the last step of `from` to `to`, undoing or redoing it.
    Change Replay(std::deque<Step>& from, std::deque<Step>& to, bool undo);
    void Record(Step step);
    void TrimHistory();

    QString m_text;
    std::function<void()> m_beforeEdit;
    qsizetype m_cursor = 0;
    qsizetype m_anchor = 0;
    std::deque<Step> m_undo;
    std::deque<Step> m_redo;
    qsizetype m_undoBytes = 0;  // held by m_undo and m_redo together
    qsizetype m_undoLimitBytes = kDefaultUndoLimitBytes;
    bool m_groupOpen = false;  // the last step may take the next typed character or deletion
    CharacterClass m_isRunCharacter = nullptr;
};

}  // namespace kalvex::textfield
