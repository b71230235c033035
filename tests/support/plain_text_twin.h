// SPDX-License-Identifier: MIT
// Qt's own plain text edit set up as the text field is (the wrap rule, the scroll bars, the
// margin): the reference the tests hold the field's habits against, given the same text, size
// and keys.
#pragma once

#include <QPlainTextEdit>
#include <QTextDocument>

#include "textfield/text_types.h"

inline QPlainTextEdit* PlainTextTwin(QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setWordWrapMode(kalvex::textfield::kWrapMode);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->document()->setDocumentMargin(4);
    return edit;
}
