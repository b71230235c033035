// SPDX-License-Identifier: MIT
#include "textbytes/text_change_log.h"

#include <algorithm>

namespace kalvex::textbytes {

void TextChangeLog::Record(qsizetype position, qsizetype removed, qsizetype added,
                           qsizetype sizeAfter) {
    const qsizetype sizeBefore = sizeAfter - added + removed;
    if (removed == 0 && added == 0 && sizeAfter == m_size) return;  // nothing changed
    if (!m_known || sizeBefore != m_size) {
        m_known = false;  // a gap: Take will say it cannot tell
        m_size = sizeAfter;
        return;
    }
    // What lies before `position` and after the removed characters is as it was before this edit;
    // of that, only what was also untouched by the edits before it is as it was last read.
    m_change.prefix = std::min(m_change.prefix, position);
    m_change.suffix = std::min(m_change.suffix, sizeBefore - position - removed);
    m_size = sizeAfter;
}

std::optional<TextChange> TextChangeLog::Take(qsizetype size) {
    std::optional<TextChange> change;
    if (m_known && m_size == size) change = m_change;
    m_known = true;
    m_change = TextChange{size, size, size};
    m_size = size;
    return change;
}

}  // namespace kalvex::textbytes
