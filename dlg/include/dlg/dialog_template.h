// SPDX-License-Identifier: MIT
// Dialog templates as plain data: controls in creation order (also tab order and z-order),
// rectangles in dialog units, texts in UTF-8. No toolkit types, so any front end can read them.
#pragma once

#include <cstdint>
#include <span>

// Labels and group boxes carry no id of their own.
#define IDC_STATIC (-1)

namespace kalvex::dlg {

enum class ControlKind { kEdit, kButton, kLabel, kGroupBox };

// Attribute bits; an edit without ReadOnly is editable.
enum ControlStyle : std::uint32_t {
    kMultiLine = 1u << 0,    // wraps at the field's width, vertical scroll bar, keeps Enter
    kReadOnly = 1u << 1,     // selectable and copyable, not editable
    kAutoHScroll = 1u << 2,  // single line that scrolls sideways as the caret moves
    kCentred = 1u << 3,      // text centred (edit) or title centred (group box)
    kTransparent = 1u << 4,  // drawn over what lies beneath
};

struct DialogUnitRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ControlTemplate {
    ControlKind kind;
    int id;  // IDC_STATIC for labels and group boxes
    const char* text;
    DialogUnitRect rect;
    std::uint32_t style;
};

// Window styles of the dialog itself.
enum DialogStyle : std::uint32_t {
    kDlgCaption = 1u << 0,
    kDlgSystemMenu = 1u << 1,
    kDlgSizingBorder = 1u << 2,
    kDlgMinimizeBox = 1u << 3,
    kDlgMaximizeBox = 1u << 4,
    kDlgAppWindow = 1u << 5,  // own taskbar entry
};

struct DialogTemplate {
    int id;
    const char* caption;
    int width;  // client area, dialog units
    int height;
    int fontPointSize;  // of the system's default sans font
    std::uint32_t style;
    std::span<const ControlTemplate> controls;
};

}  // namespace kalvex::dlg
