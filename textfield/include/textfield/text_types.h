// SPDX-License-Identifier: MIT
// The small types the field's parts pass between them: the layout engine, the shaper, the
// painter and the widget all include this, and none of them has to include another for it.
#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

namespace kalvex::textfield {

// Where each row may break: at a line-break opportunity (white space, between CJK characters)
// where the row allows, anywhere inside a run longer than a row. The one rule for every
// multi-line field.
inline constexpr QTextOption::WrapMode kWrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;

// Text that is being composed by an input method, shown at `position` and not yet part of the
// text.
struct Preedit {
    qsizetype position = 0;
    QString text;
    QList<QTextLayout::FormatRange> formats;  // relative to the preedit text
    int cursor = 0;                           // caret inside the preedit text, -1 hides it
};

// Characters drawn with a wavy underline, as a spell checker marks words.
struct MarkedRange {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const MarkedRange&, const MarkedRange&) = default;
};

}  // namespace kalvex::textfield
