// SPDX-License-Identifier: MIT
#include "dlg/data_exchange.h"

#include <QByteArray>
#include <charconv>
#include <utility>

#include "dlg/dialog.h"

namespace kalvex::dlg {
namespace {

// Counted in UTF-8 bytes before spaces are skipped, so leading blanks use it up: 60 spaces and
// then 12345 read as 123.
constexpr qsizetype kIntegerFieldBytes = 63;

// Unlike std::isspace, this ignores the locale and accepts the negative char values that UTF-8
// bytes can have.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Setting equal text again would cost a line edit its cursor position, selection and undo history.
void WriteIfChanged(CDataExchange* pDX, int controlId, const QString& text) {
    if (pDX->m_pDlgWnd->GetDlgItemText(controlId) != text) {
        pDX->m_pDlgWnd->SetDlgItemText(controlId, text);
    }
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int controlId, QString& value) {
    if (pDX->m_bSaveAndValidate) {
        value = pDX->m_pDlgWnd->GetDlgItemText(controlId);
        return;
    }
    QString shown = pDX->m_pDlgWnd->GetDlgItemText(controlId);
    if (shown != value) {
        pDX->m_pDlgWnd->SetDlgItemText(controlId, value);
    } else {
        value = std::move(shown);  // the same text: one copy of it, the control's, is enough
    }
}

void DDX_Text(CDataExchange* pDX, int controlId, std::int64_t& value) {
    if (!pDX->m_bSaveAndValidate) {
        WriteIfChanged(pDX, controlId, QString::number(value));
        return;
    }
    if (const auto number = ParseIntegerField(pDX->m_pDlgWnd->GetDlgItemText(controlId))) {
        value = *number;
    } else {
        // `value` keeps its old number, and UpdateData prompts for the control once DoDataExchange
        // has returned.
        pDX->Fail(controlId);
    }
}

std::optional<std::int64_t> ParseIntegerField(const QString& text) {
    const QByteArray bytes = text.toUtf8().left(kIntegerFieldBytes);
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while (p != end && IsSpace(*p)) ++p;
    // from_chars takes a minus sign but no plus sign.
    if (p != end && *p == '+' && end - p > 1 && p[1] != '-') ++p;
    std::int64_t value = 0;
    // Parsing stops at the first non-digit, so "12abc" gives 12; no digits, "+-5" or a number
    // beyond 64 bits gives nullopt.
    if (std::from_chars(p, end, value, 10).ec != std::errc{}) return std::nullopt;
    return value;
}

}  // namespace kalvex::dlg
