// SPDX-License-Identifier: MIT
// Field exchange between a dialog's members and its controls, in either direction.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace kalvex::dlg {

class CDialogEx;

class CDataExchange {
  public:
    CDataExchange(CDialogEx* dialog, bool saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

    CDialogEx* const m_pDlgWnd;
    const bool m_bSaveAndValidate;  // true: controls to members, validating

    // Marks a field as invalid. The exchange still visits every other field: stopping here would
    // leave the later members stale, and the write exchange that follows would then overwrite
    // what the user typed into those fields.
    void Fail(int controlId) {
        if (!m_failedControl) m_failedControl = controlId;
    }
    std::optional<int> FailedControl() const { return m_failedControl; }

  private:
    std::optional<int> m_failedControl;
};

// Whole text of the control; a write leaves the control alone when it already shows the text,
// so its caret, selection and undo history survive.
void DDX_Text(CDataExchange* pDX, int controlId, QString& value);

// Signed decimal. Reading a field that does not begin with a number marks it invalid and leaves
// `value` as it was.
void DDX_Text(CDataExchange* pDX, int controlId, std::int64_t& value);

// White space, an optional sign, then decimal digits; text after the number is ignored and only
// the first 63 bytes count. Empty, blank, non-numeric and out-of-range texts do not read.
std::optional<std::int64_t> ParseIntegerField(const QString& text);

}  // namespace kalvex::dlg
