// SPDX-License-Identifier: MIT
#include "app/kalvex_dlg.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStringDecoder>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "cipher/base64.h"
#include "cipher/cipher.h"
#include "combined_line_text.h"
#include "dlg/message_box.h"
#include "encoding_menu.h"
#include "res/dialog_templates.h"
#include "res/resource.h"
#include "textfield/text_field.h"

namespace kalvex {

bool g_liveEncrypt = false;

namespace {

// Texts reach the core as their UTF-8 bytes, the locale's narrow encoding here. The core reads
// them through a view, so a long text is converted once and never copied.
class Bytes {
  public:
    explicit Bytes(const QString& text) : m_utf8(text.toUtf8()) {}
    operator std::string_view() const {
        return {m_utf8.constData(), static_cast<std::size_t>(m_utf8.size())};
    }

  private:
    QByteArray m_utf8;
};

// The combined line and its parts, which came in as UTF-8, as text again, up to the first zero
// byte. (Decoded plaintexts are read by ReadDecodedText, in whichever encoding reads them.)
QString ToText(std::string_view bytes) {
    const auto length = static_cast<qsizetype>(::strnlen(bytes.data(), bytes.size()));
    // A byte order mark at the start is part of the text that was encrypted: keep it.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.data(), length));
}

// Bytes that are ASCII with no zero byte: as text their characters are their bytes one for one,
// so a decode can cut and compare the field's text where it would otherwise convert it again.
bool IsPlainAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return c != 0 && static_cast<unsigned char>(c) < 0x80; });
}

// A character of the Base64 alphabet or its padding.
bool IsBase64Character(QChar c) {
    if (c.unicode() > 0xFF) return false;
    const std::uint8_t value = kalvex::kBase64DecodeTable[c.unicode()];
    return value < kalvex::kBase64Alphabet.size() || value == kalvex::B64_PAD;
}

class LiveEncryptScope {
  public:
    LiveEncryptScope() { g_liveEncrypt = true; }
    ~LiveEncryptScope() { g_liveEncrypt = false; }
    LiveEncryptScope(const LiveEncryptScope&) = delete;
    LiveEncryptScope& operator=(const LiveEncryptScope&) = delete;
};

}  // namespace

void CopyTextToClipboard(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text, QClipboard::Clipboard);
    }
}

CKalvexDlg::CKalvexDlg(QWidget* parent)
    : dlg::CDialogEx(kalvex::res::FindDialogTemplate(IDD_MAIN_DIALOG), parent),
      m_hIcon(dlg::LoadIcon(IDR_MAINFRAME)),
      m_credit(CreditText()) {}

// A window quit while it shows (the session ending, say) commits a pending composition as it
// hides: while the members that the commit's encryption writes are still here.
CKalvexDlg::~CKalvexDlg() { DestroyWindow(); }

QString CKalvexDlg::CreditText() { return QStringLiteral("Kalvex制作\u3000Kalvex 项目 @Kalvex"); }

QString CKalvexDlg::AboutCaption() { return QStringLiteral("About 关于"); }

QString CKalvexDlg::AboutText() {
    return QStringLiteral("Zedra编码\u3000可视化版本 v1.0\u3000@Kalvex");
}

void CKalvexDlg::DoDataExchange(dlg::CDataExchange* pDX) {
    dlg::CDialogEx::DoDataExchange(pDX);
    dlg::DDX_Text(pDX, IDC_ENC_PLAIN, m_encPlain);
    dlg::DDX_Text(pDX, IDC_ENC_KEY1, m_encKey1);
    dlg::DDX_Text(pDX, IDC_ENC_KEY2, m_encKey2);
    dlg::DDX_Text(pDX, IDC_ENC_CIPHER, m_encCipher);
    dlg::DDX_Text(pDX, IDC_ENC_COMBINED, m_encCombined);
    dlg::DDX_Text(pDX, IDC_CREDIT, m_credit);
    dlg::DDX_Text(pDX, IDC_DEC_KEY1, m_decKey1);
    dlg::DDX_Text(pDX, IDC_DEC_KEY2, m_decKey2);
    dlg::DDX_Text(pDX, IDC_DEC_CIPHER, m_decCipher);
    dlg::DDX_Text(pDX, IDC_DEC_COMBINED, m_decCombined);
    dlg::DDX_Text(pDX, IDC_DEC_PLAIN, m_decPlain);
}

bool CKalvexDlg::OnInitDialog() {
    dlg::CDialogEx::OnInitDialog();
    // The fields that hold Base64: a double click selects a whole run, though '+', '/' and '='
    // would stop a word of plain text.
    for (const int id : {IDC_ENC_COMBINED, IDC_ENC_CIPHER, IDC_DEC_COMBINED, IDC_DEC_CIPHER}) {
        if (auto* field = qobject_cast<textfield::TextField*>(GetDlgItem(id)))
            field->setWordRunCharacters(IsBase64Character);
    }
    // Only the first 63 bytes of a key field are ever read. A line edit's own limit lets 32,767
    // characters in, all drawn again on every key (seconds for emoji); this one holds any number
    // with blanks around it and every byte a read looks at, and keeps a key within a frame.
    for (const int id : {IDC_DEC_KEY1, IDC_DEC_KEY2}) {
        if (auto* key = qobject_cast<QLineEdit*>(GetDlgItem(id))) key->setMaxLength(kKeyFieldLimit);
    }
    const std::pair<int, QString*> members[] = {
        {IDC_ENC_PLAIN, &m_encPlain},       {IDC_ENC_CIPHER, &m_encCipher},
        {IDC_ENC_COMBINED, &m_encCombined}, {IDC_DEC_CIPHER, &m_decCipher},
        {IDC_DEC_COMBINED, &m_decCombined}, {IDC_DEC_PLAIN, &m_decPlain},
    };
    for (const auto& [id, member] : members) {
        if (auto* field = qobject_cast<textfield::TextField*>(GetDlgItem(id)))
            FollowFieldEdits(field, *member);
    }
    // The plaintext's bytes follow its edits rather than comparing the whole text on each key.
    if (auto* plain = qobject_cast<textfield::TextField*>(GetDlgItem(IDC_ENC_PLAIN)))
        m_plaintext.Follow(plain, this);
    for (auto* field : findChildren<textfield::TextField*>()) {
        connect(field, &textfield::TextField::contextMenuAboutToShow, this,
                &CKalvexDlg::AddEncodingMenu);
    }
    // Whatever anyone copies from now on takes the place of the decoded plaintext. Asking the
    // clipboard's data is safe only while this program owns it (no other program to wait for).
    QClipboard* clipboard = QGuiApplication::clipboard();
    connect(clipboard, &QClipboard::dataChanged, this, [this, clipboard] {
        m_decPlainOnClipboard =
            m_decPlainOnClipboard && clipboard->ownsClipboard() && clipboard->text() == m_decPlain;
    });
    // The window manager draws the minimised window and the task switcher entry from this.
    setWindowIcon(m_hIcon);
    return true;
}

void CKalvexDlg::FollowFieldEdits(textfield::TextField* field, QString& member) {
    // Between exchanges a member shares its field's characters. Letting go of them just before
    // an edit and taking the field's text again right after it lets the field change a long text
    // in place, where it would otherwise copy all of it first, and lets a long text the user
    // clears or replaces go at once instead of staying behind in the member. Only a member that
    // holds the field's text is let go: one the program has set for the next exchange keeps its
    // value.
    auto letGo = std::make_shared<bool>(false);
    connect(field, &textfield::TextField::textAboutToChange, this, [field, &member, letGo] {
        const QString& text = field->text();
        *letGo = member.size() == text.size() && member.constData() == text.constData();
        if (*letGo) member = QString();
    });
    connect(field, &textfield::TextField::contentsChange, this, [field, &member, letGo] {
        if (*letGo) member = field->text();
        *letGo = false;
    });
}

std::span<const dlg::MessageMapEntry> CKalvexDlg::GetMessageMap() const {
    using dlg::MapEntry;
    using dlg::Notification;
    static const dlg::MessageMapEntry kMap[] = {
        MapEntry(Notification::kClicked, IDC_ENCRYPT, &CKalvexDlg::OnBnClickedEncrypt),
        MapEntry(Notification::kChange, IDC_ENC_PLAIN, &CKalvexDlg::OnEnChangeEncPlain),
        MapEntry(Notification::kClicked, IDC_DECODE_ONE, &CKalvexDlg::OnBnClickedDecodeOne),
        MapEntry(Notification::kClicked, IDC_DECODE_TWO, &CKalvexDlg::OnBnClickedDecodeTwo),
        MapEntry(Notification::kSetFocus, IDC_CREDIT, &CKalvexDlg::OnEnSetfocusCredit),
    };
    return kMap;
}

void CKalvexDlg::OnBnClickedEncrypt() {
    UpdateData(true);  // a failed field has been reported; encrypt what was read anyway
    // The ciphertext and the line are replaced whatever they held. Letting go of them first lets
    // the new pair reuse their memory: for a long text that is tens of megabytes the process
    // would otherwise have to map afresh, a stall on the first keystroke after a paste.
    m_encCipher.clear();
    m_encCombined.clear();
    SetDlgItemText(IDC_ENC_CIPHER, m_encCipher);
    SetDlgItemText(IDC_ENC_COMBINED, m_encCombined);
    // The line and the ciphertext are written as the ciphertext is made.
    CombinedLineText line(m_encCombined, m_encCipher);
    kalvex::EncryptText(m_plaintext.Bytes(m_encPlain, WrittenEncoding(m_encoding)), line);
    m_encKey1 = line.KeyOne();
    m_encKey2 = line.KeyTwo();
    UpdateData(false);
    ShowLostCharacters();
    if (g_liveEncrypt) return;
    // The line is shown either way; only the copy waits for the user's word.
    const std::vector<textbytes::LostCharacter>& lost = m_plaintext.Lost();
    if (!lost.empty() && !dlg::AskYesNo({this, AppName(),
                                         LostCharactersQuestion(WrittenEncoding(m_encoding),
                                                                qsizetype(lost.size()))}))
        return;
    CopyTextToClipboard(m_encCombined);
}

void CKalvexDlg::ShowLostCharacters() {
    auto* field = qobject_cast<textfield::TextField*>(GetDlgItem(IDC_ENC_PLAIN));
    if (!field) return;
    field->setMarkToolTip(
        [field, encoding = WrittenEncoding(m_encoding)](const textfield::MarkedRange& mark) {
            return LostCharacterToolTip(field->text().mid(mark.start, mark.length), encoding);
        });
    const std::vector<textbytes::LostCharacter>& lost = m_plaintext.Lost();
    // The field moves its marks along with its edits, so most keys leave them as they should
    // be; a text that the code page barely holds has hundreds of thousands of them, not to be
    // built again on every key.
    const std::vector<textfield::MarkedRange>& shown = field->markedRanges();
    if (std::equal(lost.begin(), lost.end(), shown.begin(), shown.end(),
                   [](const textbytes::LostCharacter& l, const textfield::MarkedRange& m) {
                       return l.position == m.start && l.length == m.length;
                   }))
        return;
    std::vector<textfield::MarkedRange> marks;
    marks.reserve(lost.size());
    for (const textbytes::LostCharacter& l : lost) marks.push_back({l.position, l.length});
    field->setMarkedRanges(std::move(marks));
}

void CKalvexDlg::OnEncodingChosen(const EncodingChoice& choice) {
    m_encoding = choice;
    // The plaintext's bytes change with the encoding; an empty one has none to change.
    if (!GetDlgItemText(IDC_ENC_PLAIN).isEmpty()) OnEnChangeEncPlain();
    // A wrong guess is mended by the choice at once: the last decoded bytes are read again. The
    // new text replaces the one copied only while the clipboard still holds that: anything the
    // user copied since stays.
    if (!m_decReading) return;
    ReadDecodedBytes();
    SetDlgItemText(IDC_DEC_PLAIN, m_decPlain);  // the other fields stay as the user left them
    if (m_decPlainOnClipboard) CopyDecodedPlain();
}

void CKalvexDlg::CopyDecodedPlain() {
    CopyTextToClipboard(m_decPlain);
    m_decPlainOnClipboard = true;  // after the copy's own change notice
}

void CKalvexDlg::ReadDecodedBytes() {
    DecodedText decoded = ReadDecodedText(m_decBytes, m_encoding, m_localeEncoding);
    m_decPlain = std::move(decoded.text);
    m_decReading = decoded.reading;
    if (QWidget* plain = GetDlgItem(IDC_DEC_PLAIN))
        plain->setAccessibleDescription(DescribeReading(decoded.reading));
}

void CKalvexDlg::AddEncodingMenu(QMenu* menu) {
    kalvex::AddEncodingMenu(menu, m_encoding, m_decReading,
                            [this](const EncodingChoice& choice) { OnEncodingChosen(choice); });
}

void CKalvexDlg::OnEnChangeEncPlain() {
    LiveEncryptScope live;
    OnBnClickedEncrypt();
}

void CKalvexDlg::OnBnClickedDecodeOne() {
    UpdateData(true);
    const Bytes cipher(m_decCipher);
    Decode(m_decKey1, m_decKey2, cipher);
}

void CKalvexDlg::OnBnClickedDecodeTwo() {
    UpdateData(true);
    const Bytes combined(m_decCombined);
    const std::string_view lineBytes = combined;
    const kalvex::CombinedLineView line = kalvex::ParseCombinedLineView(lineBytes);
    m_decKey1 = line.keyOne;
    m_decKey2 = line.keyTwo;
    // Up to the ciphertext's end the line is plain ASCII (as every line the program writes is):
    // the ciphertext is that stretch of the field's text, and its bytes are those already read.
    // (A line with no ciphertext gives an empty view that points nowhere in it.)
    const std::size_t cipherStart =
        line.ciphertext.empty() ? 0 : std::size_t(line.ciphertext.data() - lineBytes.data());
    const std::size_t cipherEnd = cipherStart + line.ciphertext.size();
    const bool plain = IsPlainAscii(lineBytes.substr(0, cipherEnd));
    if (line.ciphertext.empty()) {
        m_decCipher.clear();
    } else if (plain) {
        m_decCipher =
            m_decCombined.sliced(qsizetype(cipherStart), qsizetype(cipherEnd - cipherStart));
    } else {
        m_decCipher = ToText(line.ciphertext);
    }
    UpdateData(false);  // show the parsed parts before decoding them
    if (plain) {
        Decode(line.keyOne, line.keyTwo, line.ciphertext);
    } else {
        OnBnClickedDecodeOne();  // decodes what the field now shows, as typed there
    }
}

void CKalvexDlg::Decode(std::int64_t keyOne, std::int64_t keyTwo, std::string_view cipher) {
    m_decBytes = kalvex::DecryptText(keyOne, keyTwo, cipher);
    ReadDecodedBytes();
    // The combined line is written again from its parts, unless the field holds it already
    // (after 解码【二】 it usually does): a long line is then neither rebuilt nor compared in
    // copies.
    if (IsPlainAscii(cipher)) {
        const QString keys =
            QStringLiteral("%1 %2 ").arg(QString::number(keyOne), QString::number(keyTwo));
        const QStringView current(m_decCombined);
        const bool same = current.size() == keys.size() + qsizetype(cipher.size()) &&
                          current.startsWith(keys) &&
                          current.sliced(keys.size()) ==
                              QLatin1StringView(cipher.data(), qsizetype(cipher.size()));
        if (!same)
            m_decCombined = keys + QLatin1StringView(cipher.data(), qsizetype(cipher.size()));
    } else {
        m_decCombined = ToText(kalvex::FormatCombinedLine(keyOne, keyTwo, cipher));
    }
    UpdateData(false);
    CopyDecodedPlain();
}

void CKalvexDlg::OnEnSetfocusCredit() {
    dlg::ShowMessage({this, AboutCaption(), AboutText(), dlg::MessageIcon::kNone});
    // The About action ends with a 50 ms pause once the box has closed, as it always has; nothing
    // here depends on it. It is not what keeps the box from coming back: the focus the closing box
    // hands back to the credit line comes with the window's activation, which the dialog layer
    // does not report as the field gaining the focus.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace kalvex
