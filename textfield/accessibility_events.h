// SPDX-License-Identifier: MIT
// The events a text field raises for assistive tools when its text, caret or selection change.
// Each does nothing while none listens (QAccessible::isActive()). They need nothing of the
// field's accessible interface, which Qt finds for the field when a tool asks.
#pragma once

#include <QString>

#include "textfield/edit_buffer.h"

class QObject;

namespace kalvex::textfield {

// A change of the field's buffer, already made; `text` is the text after it. The inserted text
// is copied out only when a tool listens, so that an edit costs nothing more when none does.
void RaiseTextReplaced(QObject* field, const EditBuffer::Change& change, const QString& text);
void RaiseCaretMoved(QObject* field, qsizetype cursor);
void RaiseSelectionChanged(QObject* field, const EditBuffer& buffer);

}  // namespace kalvex::textfield
