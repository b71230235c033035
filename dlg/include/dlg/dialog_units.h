// SPDX-License-Identifier: MIT
// Dialog units to pixels, from the dialog font's metrics.
#pragma once

#include <QFont>
#include <QRect>

#include "dlg/dialog_template.h"

namespace kalvex::dlg {

struct BaseUnits {
    int x = 0;  // average width of the Latin letters, in pixels
    int y = 0;  // ascent + descent, in pixels
};

// The average is taken over A-Z and a-z only: the font's own average width counts wide
// ideographs in a CJK font and makes every dialog far too wide.
BaseUnits ComputeBaseUnits(const QFont& font);

// A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the height,
// rounded to the nearest pixel.
QRect ToPixels(const DialogUnitRect& rect, BaseUnits units);
QSize ToPixels(int width, int height, BaseUnits units);

// The system's default sans font at the given size: the family a template names is not
// expected to exist here.
QFont DialogFont(int pointSize);

}  // namespace kalvex::dlg
