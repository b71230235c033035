// SPDX-License-Identifier: MIT
#include "encoding_menu.h"

#include <QActionGroup>
#include <QMenu>
#include <algorithm>
#include <string_view>

namespace kalvex {
namespace {

using std::string_view_literals::operator""sv;

// The encodings most peers write, by name; the rest go under "其他".
constexpr std::string_view kCommon[] = {"UTF-8"sv,        "GBK"sv,         "GB18030"sv,
                                        "Big5"sv,         "Shift_JIS"sv,   "EUC-KR"sv,
                                        "Windows-1251"sv, "Windows-1252"sv};

bool IsCommon(const codepage::Encoding& encoding) {
    return std::find(std::begin(kCommon), std::end(kCommon), encoding.name) != std::end(kCommon);
}

}  // namespace

void AddEncodingMenu(QMenu* menu, const EncodingChoice& inForce,
                     const std::optional<TextReading>& lastReading,
                     const std::function<void(const EncodingChoice&)>& choose) {
    menu->addSeparator();
    QMenu* const encodings = menu->addMenu(QStringLiteral("文本编码"));
    auto* const group = new QActionGroup(encodings);
    auto add = [&](QMenu* to, const EncodingChoice& entry) {
        QAction* const action = to->addAction(ChoiceLabel(entry, inForce, lastReading));
        action->setCheckable(true);
        action->setChecked(entry == inForce);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, encodings,
                         [choose, entry] { choose(entry); });
    };
    add(encodings, std::nullopt);
    encodings->addSeparator();
    for (const std::string_view name : kCommon) add(encodings, codepage::FindEncoding(name));
    // The entry in force shows through: "其他（Windows-1250）".
    QString other = QStringLiteral("其他");
    if (inForce && !IsCommon(*inForce)) {
        other += QStringLiteral("（%1）").arg(
            QString::fromLatin1(inForce->name.data(), qsizetype(inForce->name.size())));
    }
    QMenu* const rest = encodings->addMenu(other);
    for (const codepage::Encoding& encoding : codepage::KnownEncodings()) {
        if (!IsCommon(encoding)) add(rest, encoding);
    }
}

}  // namespace kalvex
