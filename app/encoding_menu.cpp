// SPDX-License-Identifier: MIT
#include "encoding_menu.h"

#include <QActionGroup>
#include <QMenu>

namespace kalvex {

// Builds a submenu of checkable encodings at the end of a menu and reports the picked one through
// a callback. One pass over the known encodings puts the common ones directly in the submenu, and
// a second puts the remainder one level deeper. The check marks are set once, from the choice
// passed in.
void AddEncodingMenu(QMenu* menu, const EncodingChoice& inForce,
                     const std::optional<TextReading>& lastReading,
                     const std::function<void(const EncodingChoice&)>& choose) {
    menu->addSeparator();
    QMenu* const encodings = menu->addMenu(QStringLiteral("文本编码"));
    // One group spans both menu levels, so checking an entry in either unchecks the previous one.
    auto* const group = new QActionGroup(encodings);
    auto add = [&](QMenu* to, const EncodingChoice& entry) {
        QAction* const action = to->addAction(ChoiceLabel(entry, inForce, lastReading));
        action->setCheckable(true);
        action->setChecked(entry == inForce);
        group->addAction(action);
        // Captures copies, because the action can fire long after this call's references have
        // ended.
        QObject::connect(action, &QAction::triggered, encodings,
                         [choose, entry] { choose(entry); });
    };
    // The empty choice compares equal to an empty `inForce`, so this entry is checked when no
    // encoding is set.
    add(encodings, std::nullopt);
    encodings->addSeparator();
    // The encodings most peers write, by name, in the order the code page unit lists them.
    for (const codepage::Encoding& encoding : codepage::KnownEncodings()) {
        if (encoding.common) add(encodings, encoding);
    }
    // The entry in force shows through: "其他（Windows-1250）".
    QString other = QStringLiteral("其他");
    if (inForce && !inForce->common) {
        // The length is passed explicitly, so the name needs no terminating null.
        other += QStringLiteral("（%1）").arg(
            QString::fromLatin1(inForce->name.data(), qsizetype(inForce->name.size())));
    }
    QMenu* const rest = encodings->addMenu(other);
    for (const codepage::Encoding& encoding : codepage::KnownEncodings()) {
        if (!encoding.common) add(rest, encoding);
    }
}

}  // namespace kalvex
