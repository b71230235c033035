// SPDX-License-Identifier: MIT
// Where a text differs from the version last read, gathered from the edits as they are reported:
// a reader of a long text then converts again only the part that changed, and needs neither a
// copy of the old text nor a pass comparing the two.
#pragma once

#include <QtGlobal>
#include <optional>

namespace kalvex::textbytes {

// The text as it is now keeps the first `prefix` and the last `suffix` characters of the version
// last read, which had `sizeBefore` characters.
struct TextChange {
    qsizetype sizeBefore = 0;
    qsizetype prefix = 0;
    qsizetype suffix = 0;
};

class TextChangeLog {
  public:
    // `removed` characters at `position` were replaced by `added` others, leaving `sizeAfter`.
    void Record(qsizetype position, qsizetype removed, qsizetype added, qsizetype sizeAfter);

    // What changed since the last call, given the text now has `size` characters; nothing when
    // the edits reported do not add up to that (some went unreported, or the first ones came
    // before the log was started). The log then starts again from that text.
    std::optional<TextChange> Take(qsizetype size);

  private:
    bool m_known = false;  // every edit since the last Take has been recorded
    TextChange m_change;
    qsizetype m_size = 0;  // the size after the last edit recorded
};

}  // namespace kalvex::textbytes
