// SPDX-License-Identifier: MIT
// The main window: an encoding panel and a decoding panel over the cipher core.
#pragma once

#include <QIcon>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/plaintext_edits.h"
#include "app/window_encoding.h"
#include "dlg/dialog.h"

class QMenu;

namespace kalvex::textfield {
class TextField;
}

namespace kalvex {

// True only while OnEnChangeEncPlain runs, that is while the plaintext field's change runs the
// encrypt action: the action then leaves the clipboard alone (and asks nothing about characters
// the encoding lacks), so that typing never replaces what the user copied.
extern bool g_liveEncrypt;

// Replaces the clipboard's content with the text, an empty text included.
void CopyTextToClipboard(const QString& text);

// The most characters a decode key field holds.
inline constexpr int kKeyFieldLimit = 128;

class CKalvexDlg : public dlg::CDialogEx {
  public:
    explicit CKalvexDlg(QWidget* parent = nullptr);
    ~CKalvexDlg() override;

    void OnBnClickedEncrypt();
    void OnEnChangeEncPlain();
    void OnBnClickedDecodeOne();
    void OnBnClickedDecodeTwo();
    void OnEnSetfocusCredit();
    // An entry of the fields' "文本编码" menu: from now on plaintexts are written, and decoded
    // bytes read first, in `choice`; a plaintext there is encrypted again at once.
    void OnEncodingChosen(const EncodingChoice& choice);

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

    EncodingChoice m_encoding;                                     // "自动" until one is chosen
    codepage::Encoding m_localeEncoding = SystemLocaleEncoding();  // what 自动 reads after UTF-8
    std::optional<TextReading> m_decReading;                       // how the last decode read

  protected:
    void DoDataExchange(dlg::CDataExchange* pDX) override;
    bool OnInitDialog() override;
    std::span<const dlg::MessageMapEntry> GetMessageMap() const override;

  private:
    void AddEncodingMenu(QMenu* menu);
    void FollowFieldEdits(textfield::TextField* field, QString& member);
    // Marks the plaintext's characters that its encoding lacks.
    void ShowLostCharacters();
    // Reads m_decBytes into m_decPlain in the encoding in force, and says how it read them.
    void ReadDecodedBytes();
    // What both decode buttons do once the keys and the ciphertext's bytes are known: decrypt,
    // read, show every field and copy the plaintext.
    void Decode(std::int64_t keyOne, std::int64_t keyTwo, std::string_view cipher);
    // Copies m_decPlain, remembering that the clipboard holds it.
    void CopyDecodedPlain();

    // The plaintext field's edits and the plaintext's bytes, converted again only where it
    // changed.
    PlaintextEdits m_plaintext;
    std::string m_decBytes;  // what the last decode gave, read again when the encoding changes
    // Whether the clipboard still holds the decoded plaintext this window put there; followed
    // from the clipboard's change notices, so that nothing asks another program for its data.
    bool m_decPlainOnClipboard = false;
};

}  // namespace kalvex
