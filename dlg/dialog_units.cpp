// SPDX-License-Identifier: MIT
#include "dlg/dialog_units.h"

#include <QFontMetrics>
#include <QStringView>

namespace kalvex::dlg {
namespace {

int Scale(int value, int base, int divisor) {
    // Round half away from zero, so that negative offsets mirror positive ones.
    const long long product = static_cast<long long>(value) * base;
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor
                                         : -((-product + half) / divisor));
}

}  // namespace

BaseUnits ComputeBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    constexpr QStringView kLetters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    int total = 0;
    for (const QChar c : kLetters) total += metrics.horizontalAdvance(c);
    return {(total / 26 + 1) / 2, metrics.ascent() + metrics.descent()};
}

QRect ToPixels(const DialogUnitRect& rect, BaseUnits units) {
    // Edges are mapped, not sizes, so that controls that touch in dialog units still touch.
    const int left = Scale(rect.x, units.x, 4);
    const int top = Scale(rect.y, units.y, 8);
    const int right = Scale(rect.x + rect.width, units.x, 4);
    const int bottom = Scale(rect.y + rect.height, units.y, 8);
    return {left, top, right - left, bottom - top};
}

QSize ToPixels(int width, int height, BaseUnits units) {
    return {Scale(width, units.x, 4), Scale(height, units.y, 8)};
}

QFont DialogFont(int pointSize) {
    QFont font(QStringLiteral("Sans Serif"), pointSize);
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Normal);
    return font;
}

}  // namespace kalvex::dlg
