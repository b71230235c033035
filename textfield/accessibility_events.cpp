// SPDX-License-Identifier: MIT
#include "accessibility_events.h"

#include <QAccessible>

namespace kalvex::textfield {

// Tells assistive tools what an edit did, as a removal, an insertion or a replacement, and where
// the caret and selection now are. Each function checks for a field and an active listener before
// it builds its event.
void RaiseTextReplaced(QObject* field, const EditBuffer::Change& change, const QString& text) {
    if (!field || !QAccessible::isActive() || change.IsNone()) return;
    const int position = int(change.position);
    const QString& removed = change.removedText;
    if (change.added == 0) {
        QAccessibleTextRemoveEvent event(field, position, removed);
        QAccessible::updateAccessibility(&event);
        return;
    }
    // The text is already edited, so the new characters sit at the change's position: "cat"
    // replaced by "dog" at 4 reads three characters from 4.
    const QString inserted = text.sliced(change.position, change.added);
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(field, position, inserted);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(field, position, removed, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void RaiseCaretMoved(QObject* field, qsizetype cursor) {
    if (!field || !QAccessible::isActive()) return;
    QAccessibleTextCursorEvent event(field, int(cursor));
    QAccessible::updateAccessibility(&event);
}

void RaiseSelectionChanged(QObject* field, const EditBuffer& buffer) {
    if (!field || !QAccessible::isActive()) return;
    QAccessibleTextSelectionEvent event(field, int(buffer.SelectionStart()),
                                        int(buffer.SelectionEnd()));
    // Start and end are in text order and do not tell which end the caret is at: anchor 8 and
    // cursor 3 give 3 to 8, with the caret at 3.
    event.setCursorPosition(int(buffer.Cursor()));
    QAccessible::updateAccessibility(&event);
}

}  // namespace kalvex::textfield
