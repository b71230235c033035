// SPDX-License-Identifier: MIT
#include "res/dialog_templates.h"

#include <array>
#include <stdexcept>
#include <string>

#include "res/resource.h"

namespace kalvex::res {
namespace {

using namespace kalvex::dlg;

using enum ControlKind;

// Holds the layout of the main window as constant data and hands it out by resource id. Two group
// boxes stand side by side, the left one for encoding and the right one for decoding, and the
// labels, edits and buttons are placed over them by rectangle. The control table goes into the
// dialog's last field, and the lookup at the end returns that one constant.
constexpr std::uint32_t kMultiReadOnly = kMultiLine | kReadOnly;
constexpr std::uint32_t kSingleReadOnly = kAutoHScroll | kReadOnly;

// The order is not the order on screen: the combined output, at y 136, comes first. Labels and
// group boxes share IDC_STATIC, so that id cannot single one of them out. The credit line sits on
// the bottom edge of the left group box, since 179 + 12 and 7 + 184 are both 191.
constexpr std::array kMainControls = {
    ControlTemplate{kEdit, IDC_ENC_COMBINED, "", {40, 136, 182, 36}, kMultiReadOnly},
    ControlTemplate{kGroupBox, IDC_STATIC, "编码", {7, 7, 222, 184}, kCentred},
    ControlTemplate{kLabel, IDC_STATIC, "明文：", {13, 21, 22, 8}, 0},
    ControlTemplate{kButton, IDC_ENCRYPT, "加密＆复制到剪贴板", {13, 60, 209, 14}, 0},
    ControlTemplate{kLabel, IDC_STATIC, "密钥一：", {13, 79, 29, 8}, 0},
    ControlTemplate{kLabel, IDC_STATIC, "密钥二：", {117, 79, 29, 8}, 0},
    ControlTemplate{kLabel, IDC_STATIC, "密文：", {13, 97, 22, 8}, 0},
    ControlTemplate{kLabel, IDC_STATIC, "整合：", {13, 139, 22, 8}, 0},
    ControlTemplate{kEdit, IDC_ENC_KEY1, "", {40, 77, 70, 12}, kSingleReadOnly},
    ControlTemplate{kEdit, IDC_ENC_KEY2, "", {145, 77, 77, 12}, kSingleReadOnly},
    ControlTemplate{kEdit, IDC_ENC_PLAIN, "", {40, 20, 182, 36}, kMultiLine},
    ControlTemplate{kEdit, IDC_ENC_CIPHER, "", {40, 95, 182, 36}, kMultiReadOnly},
    ControlTemplate{kGroupBox, IDC_STATIC, "解码", {229, 7, 222, 184}, kCentred},
    ControlTemplate{kEdit, IDC_DEC_COMBINED, "", {262, 93, 182, 36}, kMultiLine},
    ControlTemplate{kLabel, IDC_STATIC, "密钥一：", {235, 20, 29, 8}, 0},
    ControlTemplate{kLabel, IDC_STATIC, "密钥二：", {339, 20, 29, 8}, 0},
    ControlTemplate{kLabel, IDC_STATIC, "密文：", {235, 38, 22, 8}, 0},
    ControlTemplate{kLabel, IDC_STATIC, "整合：", {235, 96, 22, 8}, 0},
    ControlTemplate{kEdit, IDC_DEC_KEY1, "", {262, 18, 70, 12}, kAutoHScroll},
    ControlTemplate{kEdit, IDC_DEC_KEY2, "", {367, 18, 77, 12}, kAutoHScroll},
    ControlTemplate{kEdit, IDC_DEC_CIPHER, "", {262, 36, 182, 36}, kMultiLine},
    ControlTemplate{kButton, IDC_DECODE_ONE, "解码【一】＆复制到剪贴板", {235, 76, 209, 14}, 0},
    ControlTemplate{kButton, IDC_DECODE_TWO, "解码【二】＆复制到剪贴板", {235, 133, 209, 14}, 0},
    ControlTemplate{kEdit, IDC_DEC_PLAIN, "", {262, 151, 182, 36}, kMultiReadOnly},
    ControlTemplate{kLabel, IDC_STATIC, "明文：", {235, 154, 22, 8}, 0},
    ControlTemplate{
        kEdit, IDC_CREDIT, "", {7, 179, 222, 12}, kSingleReadOnly | kCentred | kTransparent},
};

// The size follows from the group boxes: 7 + 222 + 222 + 7 = 458 across and 7 + 184 + 7 = 198
// down, so a change to the boxes must be carried over here.
constexpr DialogTemplate kMainDialog{
    IDD_MAIN_DIALOG,
    "Zedra编码",
    458,
    198,
    12,
    kDlgCaption | kDlgSystemMenu | kDlgSizingBorder | kDlgMinimizeBox | kDlgAppWindow,
    kMainControls,
};

}  // namespace

// The reference stays valid for the whole run, as kMainDialog has static storage.
const kalvex::dlg::DialogTemplate& FindDialogTemplate(int id) {
    if (id == IDD_MAIN_DIALOG) return kMainDialog;
    throw std::invalid_argument("no dialog template with id " + std::to_string(id));
}

}  // namespace kalvex::res
