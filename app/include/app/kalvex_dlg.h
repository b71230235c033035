// SPDX-License-Identifier: MIT
// The main window: an encoding panel and a decoding panel over the cipher core.
#pragma once

#include <QIcon>
#include <QString>
#include <cstdint>

#include "app/utf8_mirror.h"
#include "dlg/dialog.h"

namespace kalvex {

// True only while OnEnChangeEncPlain runs: encryption while typing leaves the clipboard alone.
extern bool g_liveEncrypt;

// Replaces the clipboard's content with the text, an empty text included.
void CopyTextToClipboard(const QString& text);

class CKalvexDlg : public dlg::CDialogEx {
  public:
    explicit CKalvexDlg(QWidget* parent = nullptr);

    void OnBnClickedEncrypt();
    void OnEnChangeEncPlain();
    void OnBnClickedDecodeOne();
    void OnBnClickedDecodeTwo();
    void OnEnSetfocusCredit();

    static QString CreditText();
    static QString AboutCaption();
    static QString AboutText();

    QIcon m_hIcon;
    QString m_encPlain;
    std::int64_t m_encKey1 = 0;
    std::int64_t m_encKey2 = 0;
    QString m_encCipher;
    QString m_encCombined;
    QString m_credit;
    std::int64_t m_decKey1 = 0;
    std::int64_t m_decKey2 = 0;
    QString m_decCipher;
    QString m_decCombined;
    QString m_decPlain;

  protected:
    void DoDataExchange(dlg::CDataExchange* pDX) override;
    bool OnInitDialog() override;
    std::span<const dlg::MessageMapEntry> GetMessageMap() const override;

  private:
    Utf8Mirror m_encPlainBytes;  // the plaintext's bytes, converted again only where it changed
};

}  // namespace kalvex
