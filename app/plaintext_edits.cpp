// SPDX-License-Identifier: MIT
#include "app/plaintext_edits.h"

#include <QObject>

#include "textfield/text_field.h"

namespace kalvex {

void PlaintextEdits::Follow(textfield::TextField* field, QObject* context) {
    // The place and size of each edit, not its text: the bytes are taken from the text the
    // encryption reads, so that they never run ahead of the exchange.
    QObject::connect(field, &textfield::TextField::contentsChange, context,
                     [this, field](qsizetype position, qsizetype removed, qsizetype added) {
                         m_bytes.TextReplaced(position, removed, added, field->text().size());
                     });
}

}  // namespace kalvex
