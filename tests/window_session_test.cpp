// SPDX-License-Identifier: MIT
// A seeded random session on the main window, driven in-process as a hostile but ordinary user
// would: typing in several scripts, input-method commits, pastes of texts and of clipboards with
// no text at all, cut, undo and redo, selections, Tab, the three buttons, junk in the key fields,
// clicks, middle clicks and resizes; compositions left pending in any field, read-only ones
// included, and clicks while they are. After every step it checks what must always hold.
//
//   KALVEX_SESSION_SEED=N   one seed instead of the fixed ones (a failure prints the seed to use)
//   KALVEX_SESSION_STEPS=N  steps per seed
//   KALVEX_SESSION_VERBOSE  prints every step
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/kalvex_dlg.h"
#include "app/window_encoding.h"
#include "cipher/cipher.h"
#include "cipher/key_stream.h"
#include "dlg/data_exchange.h"
#include "dlg/dialog.h"
#include "dlg/message_box.h"
#include "fake_input_method.h"
#include "res/resource.h"
#include "textfield/text_field.h"
#include "window_fixture.h"

using kalvex::CKalvexDlg;

namespace {

constexpr int kEditable[] = {IDC_ENC_PLAIN, IDC_DEC_COMBINED, IDC_DEC_KEY1, IDC_DEC_KEY2,
                             IDC_DEC_CIPHER};
constexpr int kMultiLine[] = {IDC_ENC_COMBINED, IDC_ENC_PLAIN,  IDC_ENC_CIPHER,
                              IDC_DEC_COMBINED, IDC_DEC_CIPHER, IDC_DEC_PLAIN};
constexpr int kAllFields[] = {IDC_ENC_COMBINED, IDC_ENC_KEY1,   IDC_ENC_KEY2,     IDC_ENC_PLAIN,
                              IDC_ENC_CIPHER,   IDC_CREDIT,     IDC_DEC_COMBINED, IDC_DEC_KEY1,
                              IDC_DEC_KEY2,     IDC_DEC_CIPHER, IDC_DEC_PLAIN};
constexpr int kButtons[] = {IDC_ENCRYPT, IDC_DECODE_ONE, IDC_DECODE_TWO};
constexpr quint64 kFixedSeeds[] = {1, 20260, 777777};
constexpr int kDefaultSteps = 120;
// Sessions that once found a fault, replayed in full: seed 44 typed into the decoding panel's
// combined line while its layout was still under way, until the rows kept for later had piled
// up past the memory there was; seed 1645494888 clicked in a run of Arabic with no space, whose
// rows the layout of the clicked row did not break as the table had.
struct Replay {
    quint64 seed;
    int steps;
};
constexpr Replay kReplays[] = {{44, 840}, {1645494888, 206}};

// What a crash leaves behind: the seed and the step that was running, written from the signal
// handler so that the run can be replayed.
char g_crashNote[512] = "";

void OnFatalSignal(int sig) {
    static const char kHead[] = "\nwindow_session_test: fatal signal during ";
    (void)!write(STDERR_FILENO, kHead, sizeof kHead - 1);
    (void)!write(STDERR_FILENO, g_crashNote, strnlen(g_crashNote, sizeof g_crashNote));
    (void)!write(STDERR_FILENO, "\n", 1);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

std::string Bytes(const QString& text) { return text.toStdString(); }

// A click where the pointer is: on the widget under it, such as a field's viewport (QTest sends
// the event to the widget it is given, not to the child under the point).
void ClickAt(QWidget* w, Qt::MouseButton button, QPoint at) {
    QWidget* target = w->childAt(at) ? w->childAt(at) : w;
    QTest::mouseClick(target, button, Qt::NoModifier, target->mapFrom(w, at));
}

// As the window shows a byte string from the core: up to its first zero byte, as UTF-8, a
// leading byte order mark kept.
QString AsShown(const std::string& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.c_str(), qsizetype(std::strlen(bytes.c_str()))));
}

bool IsIn(int id, std::initializer_list<int> ids) {
    for (int i : ids)
        if (i == id) return true;
    return false;
}

class Random {
  public:
    explicit Random(quint64 seed) : m_gen(seed) {}
    int Below(int n) { return n <= 1 ? 0 : int(m_gen.bounded(quint32(n))); }
    bool OneIn(int n) { return Below(n) == 0; }
    template <typename T, std::size_t N>
    T Pick(const T (&items)[N]) {
        return items[Below(int(N))];
    }

    // One piece a user might type or paste: a word, a run of Chinese, an emoji (with a modifier,
    // a joiner or a flag), Arabic, a combining mark, a tab or a line break of any kind.
    QString Piece(bool lineBreaks) {
        static const char16_t* const kWords[] = {
            u"hello", u"Kalvex", u" ", u"  ", u"0123", u"x", u"The quick brown fox. ", u"a,b;c"};
        static const char16_t* const kEmoji[] = {u"😀",  u"👍🏽", u"👨‍👩‍👧",
                                                 u"🇨🇳", u"❤️",   u"🙂🙃"};
        static const char16_t* const kBreaks[] = {u"\n", u"\r\n", u"\r", u"\u2029", u"\u2028"};
        switch (Below(lineBreaks ? 8 : 7)) {
            case 0:
            case 1:
                return QString::fromUtf16(Pick(kWords));
            case 2: {
                QString s;
                for (int n = 1 + Below(6); n > 0; --n) s += QChar(0x4E00 + Below(0x5000));
                return s;
            }
            case 3:
                return QString::fromUtf16(Pick(kEmoji));
            case 4: {
                QString s;
                for (int n = 1 + Below(5); n > 0; --n) s += QChar(0x0627 + Below(0x24));
                return s;
            }
            case 5:
                return QStringLiteral("e\u0301");
            case 6:
                return OneIn(3) ? QStringLiteral("\t") : QStringLiteral("，。");
            default:
                return QString::fromUtf16(Pick(kBreaks));
        }
    }
    QString Text(int maxPieces, bool lineBreaks) {
        QString s;
        for (int n = 1 + Below(maxPieces); n > 0; --n) s += Piece(lineBreaks);
        return s;
    }
    // What ends up in a key field: numbers, numbers with junk, junk, and numbers out of range.
    QString KeyJunk() {
        static const char* const kJunk[] = {"abc",
                                            "-",
                                            "+",
                                            "",
                                            "   ",
                                            "12abc",
                                            "+0042",
                                            "-7",
                                            "0",
                                            "x1",
                                            "1e9",
                                            "٣",
                                            "１２",
                                            "--1",
                                            "9223372036854775807",
                                            "9223372036854775808",
                                            "-9223372036854775809",
                                            "\t 99"};
        if (OneIn(6)) return QString(1 + Below(100), u'7');
        if (OneIn(4)) return QString::number(qint64(m_gen.generate64()));
        return QString::fromUtf8(Pick(kJunk));
    }

  private:
    QRandomGenerator64 m_gen;
};

}  // namespace

class WindowSessionTest : public QObject, protected WindowFixture {
    Q_OBJECT

  private:
    QStringList m_log;  // the steps so far, for the failure report
    QString m_failure;
    const bool m_verbose = qEnvironmentVariableIsSet("KALVEX_SESSION_VERBOSE");

    // What the test knows between steps.
    std::map<int, std::int64_t> m_lastValidKey{{IDC_DEC_KEY1, 0}, {IDC_DEC_KEY2, 0}};
    int m_plainEdits = 0;   // the plaintext's edits, the window's own left out
    int m_composingIn = 0;  // the field the input method's pending composition belongs to

    // What a step did, for the checks after it.
    struct StepRecord {
        std::set<int> typedInto;  // editable fields that received keys, text or a paste
        int button = 0;           // a button clicked
        bool copiedOrCut = false;
        bool clipboardSet = false;   // by the test, before a paste
        bool pastedNothing = false;  // a paste from a clipboard with no text
        bool mayLeaveWindow = false;
        QString inserted;      // a text pasted or committed whole into
        int insertedInto = 0;  // this field
        // The field a pending composition was committed into, if one was: when a move of the
        // focus commits it into the bad key field itself, Qt moves the focus on after the
        // commit's own prompt has put it there.
        int committedInto = 0;
        // The plaintext was edited, and so encrypted, though it may read as it did (a selection
        // typed over with the same characters).
        bool plainEdited = false;
    };

    int IdOf(const QWidget* w) const {
        for (int id : kAllFields)
            if (Item(id) == w) return id;
        for (int id : kButtons)
            if (Item(id) == w) return id;
        return 0;
    }
    static bool Editable(int id) {
        return IsIn(id,
                    {IDC_ENC_PLAIN, IDC_DEC_COMBINED, IDC_DEC_KEY1, IDC_DEC_KEY2, IDC_DEC_CIPHER});
    }
    static bool MultiLine(int id) {
        for (int m : kMultiLine)
            if (m == id) return true;
        return false;
    }
    int Count(const QString& text) const {
        int n = 0;
        for (const auto& m : m_messages) n += m.text == text;
        return n;
    }
    int AboutCount() const {
        int n = 0;
        for (const auto& m : m_messages) n += m.title == CKalvexDlg::AboutCaption();
        return n;
    }
    int FocusId() const { return IdOf(QApplication::focusWidget()); }

    // Keys typed while composing go to the input method, which turns them into candidates: the
    // user picks one, and it is committed, before keys reach the field again.
    static void EndCompositionByKeys() {
        kalvex::test::FakeInputMethod* im = kalvex::test::FakeInputMethod::Instance();
        if (!im->Composing().isEmpty()) im->commit();
    }
    // Keys go where the focus is, as a user's do: a prompt that moves the focus mid-word sends
    // the rest of the word to the key field it chose.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods, StepRecord& rec) {
        EndCompositionByKeys();
        QWidget* w = QApplication::focusWidget();
        if (!w) return;
        if (int id = IdOf(w); Editable(id)) rec.typedInto.insert(id);
        QTest::keyClick(w, key, mods);
    }
    void TypeText(const QString& text, StepRecord& rec) {
        // One text event per character or surrogate pair; line breaks as Enter, only where Enter
        // makes one (in a single-line field it would be OK and close the window).
        EndCompositionByKeys();
        for (qsizetype i = 0; i < text.size();) {
            QWidget* w = QApplication::focusWidget();
            if (!w) return;
            const int id = IdOf(w);
            if (!Editable(id)) return;  // a prompt sent the focus away from any field
            rec.typedInto.insert(id);
            const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString piece = text.mid(i, n);
            i += n;
            const bool lineBreak = piece == u"\n" || piece == u"\r" || piece == u"\u2029";
            if (lineBreak) {
                if (MultiLine(id)) QTest::keyClick(w, Qt::Key_Return);
                continue;
            }
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, piece, Qt::NoModifier);
        }
    }
    void ImeCommit(const QString& text, StepRecord& rec) {
        QWidget* w = QApplication::focusWidget();
        if (!w || !Editable(IdOf(w))) return;
        rec.typedInto.insert(IdOf(w));
        // A composition first, as a Pinyin input method shows it, then the commit.
        QInputMethodEvent preedit(QStringLiteral("ni hao"), {});
        QCoreApplication::sendEvent(w, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(w, &commit);
    }
    void ClickField(int id, Random& rnd, Qt::MouseButton button = Qt::LeftButton) {
        QWidget* w = Item(id);
        const QPoint at(1 + rnd.Below(std::max(1, w->width() - 2)),
                        1 + rnd.Below(std::max(1, w->height() - 2)));
        ClickAt(w, button, at);
    }
    // Focus on an editable field, by a click most of the time.
    void FocusEditable(Random& rnd) {
        if (Editable(FocusId()) && !rnd.OneIn(4)) return;
        const int id = rnd.Pick(kEditable);
        ClickField(id, rnd);
        if (FocusId() != id) Item(id)->setFocus(Qt::MouseFocusReason);
    }

    // Clipboard states that offer no text: nothing owns it, an image only, or a type no text
    // field reads.
    // A middle click reads the primary selection, where the platform has one.
    void SetTextlessClipboard(Random& rnd, QString& what, QClipboard::Mode mode) {
        QClipboard* cb = QGuiApplication::clipboard();
        switch (rnd.Below(3)) {
            case 0:
                cb->clear(mode);
                what = "empty clipboard";
                break;
            case 1: {
                QImage image(8, 8, QImage::Format_ARGB32);
                image.fill(Qt::red);
                cb->setImage(image, mode);
                what = "image-only clipboard";
                break;
            }
            default: {
                auto* data = new QMimeData;
                data->setData(QStringLiteral("application/x-kalvex-unknown"), "not text");
                cb->setMimeData(data, mode);
                what = "clipboard of an unknown type";
                break;
            }
        }
    }

    // One random step; returns what it did, for the log.
    QString Step(Random& rnd, StepRecord& rec) {
        QClipboard* cb = QGuiApplication::clipboard();
        switch (rnd.Below(23)) {
            case 0:
            case 1:
            case 2: {
                FocusEditable(rnd);
                const bool keyField = IsIn(FocusId(), {IDC_DEC_KEY1, IDC_DEC_KEY2});
                const QString text = keyField ? rnd.KeyJunk() : rnd.Text(6, true);
                const QString where = QString::number(FocusId());
                TypeText(text, rec);
                return "type into " + where + ": " + text.left(40);
            }
            case 3: {
                FocusEditable(rnd);
                const QString text = rnd.Text(3, false);
                const QString where = QString::number(FocusId());
                rec.inserted = text;
                rec.insertedInto = FocusId();
                ImeCommit(text, rec);
                return "input method commit into " + where + ": " + text;
            }
            case 4:
            case 5: {
                FocusEditable(rnd);
                QString text = rnd.Text(rnd.OneIn(10) ? 400 : 12, true);
                if (rnd.OneIn(15)) text = text.repeated(200);  // a long text now and then
                cb->setText(text);
                rec.clipboardSet = true;
                const bool shiftInsert = rnd.OneIn(3);
                const QString where = QString::number(FocusId());
                rec.inserted = text;
                rec.insertedInto = FocusId();
                Key(shiftInsert ? Qt::Key_Insert : Qt::Key_V,
                    shiftInsert ? Qt::ShiftModifier : Qt::ControlModifier, rec);
                return QStringLiteral("paste %1 characters into %2 with %3")
                    .arg(text.size())
                    .arg(where, shiftInsert ? "Shift+Insert" : "Ctrl+V");
            }
            case 6: {
                FocusEditable(rnd);
                QString what = QStringLiteral("a platform with no selection");
                const int how = rnd.Below(3);
                const auto mode = how == 2 ? QClipboard::Selection : QClipboard::Clipboard;
                if (mode == QClipboard::Clipboard || cb->supportsSelection())
                    SetTextlessClipboard(rnd, what, mode);
                rec.pastedNothing = rec.clipboardSet = true;
                const QString where = QString::number(FocusId());
                if (how == 2) {
                    QWidget* w = QApplication::focusWidget();
                    ClickAt(w, Qt::MiddleButton, QPoint(w->width() / 2, w->height() / 2));
                } else {
                    Key(how ? Qt::Key_Insert : Qt::Key_V,
                        how ? Qt::ShiftModifier : Qt::ControlModifier, rec);
                }
                rec.typedInto.clear();  // nothing may change: the checks hold every field
                return "paste from " + what + " into " + where + " by " +
                       QStringList{"Ctrl+V", "Shift+Insert", "middle click"}[how];
            }
            case 7: {
                const QString where = QString::number(FocusId());
                rec.copiedOrCut = true;
                Key(Qt::Key_X, Qt::ControlModifier, rec);
                return "cut in " + where;
            }
            case 8: {
                rec.copiedOrCut = true;
                const QString where = QString::number(FocusId());
                QWidget* w = QApplication::focusWidget();
                if (w) QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
                return "copy in " + where;
            }
            case 9:
            case 10: {
                static const char* const kNames[] = {"Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+Y"};
                const int how = rnd.Below(3);
                const QString where = QString::number(FocusId());
                if (how == 0) Key(Qt::Key_Z, Qt::ControlModifier, rec);
                if (how == 1) Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, rec);
                if (how == 2) Key(Qt::Key_Y, Qt::ControlModifier, rec);
                return QStringLiteral("%1 in %2").arg(kNames[how], where);
            }
            case 11:
            case 12: {
                struct Move {
                    Qt::Key key;
                    Qt::KeyboardModifiers mods;
                    const char* name;
                };
                static const Move kMoves[] = {
                    {Qt::Key_Left, Qt::ShiftModifier, "Shift+Left"},
                    {Qt::Key_Right, Qt::ShiftModifier, "Shift+Right"},
                    {Qt::Key_Home, Qt::ShiftModifier, "Shift+Home"},
                    {Qt::Key_End, Qt::ShiftModifier, "Shift+End"},
                    {Qt::Key_Up, Qt::ShiftModifier, "Shift+Up"},
                    {Qt::Key_Down, Qt::NoModifier, "Down"},
                    {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Left"},
                    {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
                    {Qt::Key_Home, Qt::ControlModifier, "Ctrl+Home"},
                    {Qt::Key_End, Qt::ControlModifier, "Ctrl+End"},
                    {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+End"},
                    {Qt::Key_PageUp, Qt::NoModifier, "Page Up"},
                    {Qt::Key_PageDown, Qt::NoModifier, "Page Down"},
                    {Qt::Key_PageUp, Qt::ShiftModifier, "Shift+Page Up"},
                    {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
                    {Qt::Key_Delete, Qt::NoModifier, "Delete"},
                    {Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+Backspace"},
                };
                const Move& m = rnd.Pick(kMoves);
                const QString where = QString::number(FocusId());
                for (int n = 1 + rnd.Below(3); n > 0; --n) Key(m.key, m.mods, rec);
                return QStringLiteral("%1 in %2").arg(m.name, where);
            }
            case 13: {
                const bool back = rnd.OneIn(3);
                QWidget* w = QApplication::focusWidget();
                if (w) {
                    QTest::keyClick(w, back ? Qt::Key_Backtab : Qt::Key_Tab,
                                    back ? Qt::ShiftModifier : Qt::NoModifier);
                }
                return back ? "Shift+Tab" : "Tab";
            }
            case 14:
            case 15: {
                const int button = rnd.Pick(kButtons);
                rec.button = button;
                QTest::mouseClick(Item(button), Qt::LeftButton);
                return "click button " + QString::number(button);
            }
            case 16: {
                // Junk or a number out of range in a key field: the next action prompts.
                const int id = rnd.OneIn(2) ? IDC_DEC_KEY1 : IDC_DEC_KEY2;
                ClickField(id, rnd);
                if (FocusId() != id) return "click key field " + QString::number(id);
                Key(Qt::Key_A, Qt::ControlModifier, rec);
                const QString junk = rnd.KeyJunk();
                TypeText(junk, rec);
                if (junk.isEmpty()) Key(Qt::Key_Delete, Qt::NoModifier, rec);
                return "key field " + QString::number(id) + " := " + junk;
            }
            case 17: {
                const int id = rnd.Pick(kAllFields);
                ClickField(id, rnd);
                return "click field " + QString::number(id);
            }
            case 18: {
                const QSize size(300 + rnd.Below(900), 200 + rnd.Below(600));
                m_dlg->resize(size);
                QCoreApplication::processEvents();
                return QStringLiteral("resize to %1x%2").arg(size.width()).arg(size.height());
            }
            case 20: {
                // A composition left open, as after pinyin typed and not yet chosen, in any
                // field: an input method composes only where the field says it takes input.
                const int id = rnd.Pick(kAllFields);
                ClickField(id, rnd);
                if (FocusId() != id) return "click field " + QString::number(id);
                static const char16_t* const kPinyin[] = {u"nihao", u"pinyin", u"zhong", u"中"};
                const QString preedit = QString::fromUtf16(rnd.Pick(kPinyin));
                QWidget* w = QApplication::focusWidget();
                if (w->inputMethodQuery(Qt::ImEnabled).toBool()) {
                    // Composing is typing: it replaces a selection, as in every text field.
                    rec.typedInto.insert(id);
                    kalvex::test::FakeInputMethod::Instance()->Compose(preedit);
                    m_composingIn = id;
                    return QStringLiteral("compose \"%1\" in %2, left open").arg(preedit).arg(id);
                }
                // One that composes and commits anyway: a read-only field keeps its text.
                QInputMethodEvent composing(preedit, {});
                QCoreApplication::sendEvent(w, &composing);
                QInputMethodEvent commit;
                commit.setCommitString(QStringLiteral("你好"));
                QCoreApplication::sendEvent(w, &commit);
                return QStringLiteral("input method forced into read-only %1").arg(id);
            }
            case 21: {
                // A click, a double or triple click or a drag in the field composing, if any.
                const int id = m_composingIn ? m_composingIn : rnd.Pick(kAllFields);
                QWidget* w = Item(id);
                QWidget* target = w;
                if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) target = area->viewport();
                const QPoint at(1 + rnd.Below(std::max(1, target->width() - 2)),
                                1 + rnd.Below(std::max(1, target->height() - 2)));
                static const char* const kHow[] = {"click", "double click", "triple click", "drag"};
                const int how = rnd.Below(4);
                if (how == 3) {
                    QTest::mousePress(target, Qt::LeftButton, {}, at);
                    QTest::mouseMove(target, QPoint(target->width() / 2, target->height() - 2));
                    QTest::mouseRelease(target, Qt::LeftButton, {},
                                        QPoint(target->width() / 2, target->height() - 2));
                } else {
                    if (how >= 1) QTest::mouseDClick(target, Qt::LeftButton, {}, at);
                    if (how != 1) QTest::mouseClick(target, Qt::LeftButton, {}, at);
                }
                return QStringLiteral("%1 in %2%3")
                    .arg(kHow[how])
                    .arg(id)
                    .arg(m_composingIn ? " while composing" : "");
            }
            default: {
                // A middle click: pastes the primary selection where there is one.
                const int id = rnd.Pick(kAllFields);
                if (cb->supportsSelection()) cb->setText(rnd.Text(4, true), QClipboard::Selection);
                if (Editable(id)) rec.typedInto.insert(id);
                ClickField(id, rnd, Qt::MiddleButton);
                return "middle click in " + QString::number(id);
            }
        }
    }

    bool Fail(const QString& what) {
        if (m_failure.isEmpty()) m_failure = what;
        return false;
    }

    // The checks after every step.
    bool Check(const std::map<int, QString>& before, const StepRecord& rec, int focusBefore,
               int promptsBefore, int aboutBefore, const QString& clipboardBefore) {
        std::map<int, QString> after;
        for (int id : kAllFields) after[id] = Text(id);
        if (!m_dlg->isVisible()) return Fail("the window closed");

        // The encoding panel: the line decrypts to exactly the plaintext, and its parts are the
        // fields beside it.
        const QString line = after[IDC_ENC_COMBINED];
        if (line.isEmpty()) {
            if (!after[IDC_ENC_PLAIN].isEmpty()) return Fail("plaintext but no combined line");
        } else {
            const kalvex::CombinedLine parsed = kalvex::ParseCombinedLine(Bytes(line));
            if (kalvex::DecryptText(parsed.keyOne, parsed.keyTwo, parsed.ciphertext) !=
                Bytes(after[IDC_ENC_PLAIN])) {
                return Fail("the combined line does not decrypt to the plaintext");
            }
            if (QString::fromStdString(parsed.ciphertext) != after[IDC_ENC_CIPHER])
                return Fail("the ciphertext field is not the line's ciphertext");
            if (line !=
                after[IDC_ENC_KEY1] + ' ' + after[IDC_ENC_KEY2] + ' ' + after[IDC_ENC_CIPHER]) {
                return Fail("the combined line is not key one, key two and the ciphertext");
            }
        }
        if (after[IDC_CREDIT] != CKalvexDlg::CreditText()) return Fail("the credit line changed");

        // Which actions ran: a button, or live encryption on a change of the plaintext.
        const bool encrypted = rec.button == IDC_ENCRYPT || rec.committedInto == IDC_ENC_PLAIN ||
                               rec.plainEdited || after[IDC_ENC_PLAIN] != before.at(IDC_ENC_PLAIN);
        const bool decoded = rec.button == IDC_DECODE_ONE || rec.button == IDC_DECODE_TWO;
        const bool acted = encrypted || decoded;
        std::set<int> owned;
        if (encrypted) owned.insert({IDC_ENC_COMBINED, IDC_ENC_KEY1, IDC_ENC_KEY2, IDC_ENC_CIPHER});
        if (decoded) owned.insert({IDC_DEC_PLAIN, IDC_DEC_COMBINED});
        if (rec.button == IDC_DECODE_TWO)
            owned.insert({IDC_DEC_KEY1, IDC_DEC_KEY2, IDC_DEC_CIPHER});

        // After a decode the plaintext shown is what the core makes of the fields.
        if (decoded) {
            const auto k1 = kalvex::dlg::ParseIntegerField(after[IDC_DEC_KEY1]);
            const auto k2 = kalvex::dlg::ParseIntegerField(after[IDC_DEC_KEY2]);
            if (!k1 || !k2) return Fail("a key field holds no number after a decode");
            const std::string cipher = Bytes(after[IDC_DEC_CIPHER]);
            // Read as the window reads decoded bytes (UTF-8 if they are, else a code page).
            const kalvex::DecodedText shown = kalvex::ReadDecodedText(
                kalvex::DecryptText(*k1, *k2, cipher), m_dlg->m_encoding, m_dlg->m_localeEncoding);
            if (after[IDC_DEC_PLAIN] != shown.text)
                return Fail("the decoded plaintext is not what the fields decrypt to");
            if (after[IDC_DEC_COMBINED] != AsShown(kalvex::FormatCombinedLine(*k1, *k2, cipher)))
                return Fail("the decoding panel's line is not the fields' line");
            if (QGuiApplication::clipboard()->text() != after[IDC_DEC_PLAIN])
                return Fail("the decode did not copy its plaintext");
        }
        if (rec.button == IDC_ENCRYPT && QGuiApplication::clipboard()->text() != line)
            return Fail("encrypt did not copy the combined line");
        if (!rec.button && !rec.copiedOrCut && !rec.clipboardSet &&
            QGuiApplication::clipboard()->text() != clipboardBefore) {
            return Fail("the clipboard changed without a copy, a cut or a button");
        }

        // Nothing typed into a field is lost to an action that does not own that field. A key
        // field read by an action shows its number again: the one it held, or its last valid one.
        const std::set<int> keyFieldsBad = [&] {
            std::set<int> bad;
            for (int id : {IDC_DEC_KEY1, IDC_DEC_KEY2})
                if (!kalvex::dlg::ParseIntegerField(before.at(id))) bad.insert(id);
            return bad;
        }();
        for (int id : kAllFields) {
            if (owned.count(id) || rec.typedInto.count(id)) continue;
            const bool keyField = id == IDC_DEC_KEY1 || id == IDC_DEC_KEY2;
            if (keyField && acted) {
                const auto n = kalvex::dlg::ParseIntegerField(before.at(id));
                const QString expected = QString::number(n ? *n : m_lastValidKey[id]);
                if (after[id] != expected)
                    return Fail(QStringLiteral("key field %1 shows \"%2\", not \"%3\"")
                                    .arg(id)
                                    .arg(after[id], expected));
                continue;
            }
            if (after[id] != before.at(id))
                return Fail(QStringLiteral("field %1 changed though the step did not touch it: "
                                           "\"%2\" -> \"%3\"")
                                .arg(id)
                                .arg(before.at(id).left(60), after[id].left(60)));
        }
        if (acted) {
            for (int id : {IDC_DEC_KEY1, IDC_DEC_KEY2}) {
                const bool typed = rec.typedInto.count(id) != 0;
                // A composition in the plaintext is committed, and encrypted, by the focus leaving
                // it: before anything is typed here, so the field was read as it stood.
                if (typed && rec.committedInto == IDC_ENC_PLAIN) {
                    if (const auto n = kalvex::dlg::ParseIntegerField(before.at(id)))
                        m_lastValidKey[id] = *n;
                    continue;
                }
                // A composition the action's click committed was read and written back with it.
                if (typed && rec.committedInto != id) continue;
                if (const auto n = kalvex::dlg::ParseIntegerField(after[id]))
                    m_lastValidKey[id] = *n;
            }
        }

        // The prompt: once for an action that met a bad key field, never otherwise.
        const int prompts = Count(QString::fromUtf8(kalvex::dlg::kIntegerPrompt)) - promptsBefore;
        const bool keysTyped =
            rec.typedInto.count(IDC_DEC_KEY1) || rec.typedInto.count(IDC_DEC_KEY2);
        // (A composition committed into a key field by the action's own click changed it first.)
        const bool keyCommitted = IsIn(rec.committedInto, {IDC_DEC_KEY1, IDC_DEC_KEY2});
        if (acted && !keyFieldsBad.empty() && prompts == 0 && !keyCommitted)
            return Fail("an action met a bad key field and did not prompt");
        if (keyFieldsBad.empty() && !keysTyped && prompts != 0)
            return Fail("a prompt with every key field valid");
        if (!keysTyped && prompts > 1) return Fail("more than one prompt for one action");
        if (!keysTyped && acted && !keyFieldsBad.empty() && prompts == 1 &&
            FocusId() != *keyFieldsBad.begin() && !rec.committedInto) {
            return Fail("the prompt did not send the focus to the first bad key field");
        }

        // A paste or an input-method commit into a multi-line field lands there whole, exactly as
        // given: no line break or space rewritten.
        if (MultiLine(rec.insertedInto) && prompts == 0 && FocusId() == rec.insertedInto) {
            if (!after[rec.insertedInto].contains(rec.inserted))
                return Fail(
                    QStringLiteral("the text pasted or committed into %1 is not there whole")
                        .arg(rec.insertedInto));
        }

        // The About box each time the focus arrives on the credit line, and only then.
        const int abouts = AboutCount() - aboutBefore;
        const bool arrived = FocusId() == IDC_CREDIT && focusBefore != IDC_CREDIT;
        if (arrived && abouts != 1) return Fail("the focus reached the credit line: no About box");
        if (abouts > 1 || (abouts == 1 && !arrived && !rec.mayLeaveWindow)) {
            return Fail("an About box without the focus arriving on the credit line");
        }
        return true;
    }

    bool RunSession(quint64 seed, int steps) {
        Random rnd(seed);
        for (int step = 0; step < steps; ++step) {
            std::map<int, QString> before;
            for (int id : kAllFields) before[id] = Text(id);
            const int focusBefore = FocusId();
            const int promptsBefore = Count(QString::fromUtf8(kalvex::dlg::kIntegerPrompt));
            const int aboutBefore = AboutCount();
            const QString clipboardBefore = QGuiApplication::clipboard()->text();
            StepRecord rec;
            kalvex::test::FakeInputMethod* im = kalvex::test::FakeInputMethod::Instance();
            const bool composing = !im->Composing().isEmpty();
            const int commitsBefore = im->Commits();
            const int plainEditsBefore = m_plainEdits;
            if (!composing) m_composingIn = 0;
            const int composedIn = m_composingIn;
            std::snprintf(g_crashNote, sizeof g_crashNote,
                          "seed %llu, step %d (replay: KALVEX_SESSION_SEED=%llu "
                          "KALVEX_SESSION_STEPS=%d)",
                          static_cast<unsigned long long>(seed), step,
                          static_cast<unsigned long long>(seed), step + 1);
            const QString what = Step(rnd, rec);
            // Whatever ended a pending composition committed it in its own field, and only there,
            // though the step may have opened another one since.
            if (composing && Editable(composedIn)) rec.typedInto.insert(composedIn);
            if (composing && (im->Composing().isEmpty() || im->Commits() != commitsBefore))
                rec.committedInto = composedIn;
            rec.plainEdited = m_plainEdits != plainEditsBefore;
            m_log << QStringLiteral("%1: %2").arg(step).arg(what);
            if (m_verbose) qInfo("%s", qPrintable(m_log.back()));
            if (!Check(before, rec, focusBefore, promptsBefore, aboutBefore, clipboardBefore)) {
                m_failure = QStringLiteral("seed %1, step %2 (%3): %4")
                                .arg(seed)
                                .arg(step)
                                .arg(what, m_failure);
                return false;
            }
        }
        return true;
    }

  private slots:
    void initTestCase() {
        kalvex::BuildKeyAlphabet();
        std::signal(SIGSEGV, OnFatalSignal);
        std::signal(SIGABRT, OnFatalSignal);
        std::signal(SIGBUS, OnFatalSignal);
        std::signal(SIGFPE, OnFatalSignal);
    }

    void init() {
        m_log.clear();
        m_failure.clear();
        m_lastValidKey = {{IDC_DEC_KEY1, 0}, {IDC_DEC_KEY2, 0}};
        m_composingIn = 0;
        kalvex::test::FakeInputMethod::Instance()->reset();
        QGuiApplication::clipboard()->setText(QStringLiteral("clipboard before"));
        QVERIFY(OpenWindow());
        m_plainEdits = 0;
        // (The window's own pointer: the fixture's is cleared before the window is destroyed,
        // and its closing may still commit a composition into the plaintext.)
        connect(static_cast<kalvex::textfield::TextField*>(Item(IDC_ENC_PLAIN)),
                &kalvex::textfield::TextField::textChanged, m_dlg.get(), [this, dlg = m_dlg.get()] {
                    if (!dlg->InExchange()) ++m_plainEdits;
                });
    }
    void cleanup() { CloseWindow(); }

    void randomSession_data() {
        QTest::addColumn<quint64>("seed");
        bool ok = false;
        const quint64 seed = qEnvironmentVariable("KALVEX_SESSION_SEED").toULongLong(&ok);
        if (ok) {
            QTest::addColumn<int>("steps");
            QTest::newRow(qPrintable(QString::number(seed))) << seed << 0;
            return;
        }
        QTest::addColumn<int>("steps");
        for (quint64 s : kFixedSeeds) QTest::newRow(qPrintable(QString::number(s))) << s << 0;
        for (const Replay& r : kReplays) {
            QTest::newRow(qPrintable(QStringLiteral("replay %1").arg(r.seed))) << r.seed << r.steps;
        }
    }
    void randomSession() {
        QFETCH(quint64, seed);
        QFETCH(int, steps);
        bool ok = false;
        if (steps <= 0) steps = qEnvironmentVariableIntValue("KALVEX_SESSION_STEPS", &ok);
        if (steps <= 0) steps = kDefaultSteps;
        qInfo("session seed %llu, %d steps", static_cast<unsigned long long>(seed), steps);
        if (!RunSession(seed, steps)) {
            const QString tail = m_log.mid(std::max<qsizetype>(0, m_log.size() - 12)).join("\n  ");
            QFAIL(qPrintable(QStringLiteral("%1\n  last steps:\n  %2\n  replay with "
                                            "KALVEX_SESSION_SEED=%3 KALVEX_SESSION_STEPS=%4")
                                 .arg(m_failure, tail)
                                 .arg(seed)
                                 .arg(m_log.size())));
        }
    }
};

int main(int argc, char** argv) {
    kalvex::test::UseFakeInputMethod();  // before the application object, which loads it
    QApplication app(argc, argv);
    WindowSessionTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "window_session_test.moc"
