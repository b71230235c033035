// SPDX-License-Identifier: MIT
// Window timings on the offscreen platform: start-up to the window shown, a key press in the
// plaintext field to the end of the repaint of every field (texts with line breaks and texts on
// one line), a long paste, the two decode buttons on a long text, the process's memory after
// large texts come and go, and the longest event-loop pass of what a hostile user does (pastes
// into every large field and a key field, a click while composing, emoji). Prints Markdown rows:
//   | area | measure | kalvex | reference | ratio | target | met |
//   Usage: kalvex_window_bench [--max-mib N] [--size-kib N] [--keys N] [--one-line] [--actions]
//                              [--key-field] [--memory-round MIB]
//   (sizes above N MiB are skipped, default 16; --size-kib times key presses at that size only;
//   --keys sets how many key presses each size gets, default 50; --one-line times only the key
//   presses in texts on one line; --actions only the hostile user's actions; --key-field only
//   those in a key field; --memory-round
//   only the peak memory of a whole round with MIB MiB, in a process of its own)
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRegion>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "app/kalvex_dlg.h"
#include "cipher/cipher.h"
#include "cipher/key_stream.h"
#include "codepage/encoding.h"
#include "dlg/win_app.h"
#include "event_loop.h"
#include "fake_input_method.h"
#include "heap/heap_policy.h"
#include "heap/testing/heap_trims.h"
#include "res/resource.h"
#include "textfield/text_field.h"

using kalvex::CKalvexDlg;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of this thread: what a key press costs apart from waiting for a busy machine.
long ThreadPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Prose as people paste it: Chinese and ASCII sentences, with a line break every few of them.
QString Prose(qsizetype utf8Bytes) {
    static const char16_t* const kSentences[] = {
        u"今天的天气很好，我们一起去公园散步吧。",
        u"The quick brown fox jumps over the lazy dog. ",
        u"请把这段文字加密以后再发给我，谢谢！",
        u"Meeting moved to 3 pm; bring the draft (v2) and 10 copies. ",
        u"中文和English混在一起也没有问题。",
    };
    QString text;
    qsizetype bytes = 0;
    for (unsigned i = 0; bytes < utf8Bytes; ++i) {
        const QString sentence = QString::fromUtf16(kSentences[(i * 7 + i / 5) % 5]);
        text += sentence;
        bytes += sentence.toUtf8().size();
        if (i % 4 == 3) {
            text += u'\n';
            ++bytes;
        }
    }
    return text;
}

// Text with no line break at all, of about `utf8Bytes` bytes.
// A Base64 blob, as minified data or an encoded file is pasted.
QString Base64Blob(qsizetype utf8Bytes) {
    QByteArray raw(utf8Bytes * 3 / 4, Qt::Uninitialized);
    for (qsizetype i = 0; i < raw.size(); ++i) raw[i] = char((i * 2654435761u) >> 13);
    return QString::fromLatin1(raw.toBase64());
}

// A paragraph of Chinese, or of English, that never breaks.
QString OneParagraph(qsizetype utf8Bytes, bool chinese) {
    const QString sentence =
        chinese ? QStringLiteral(
                      "今天的天气很好，我们一起去公园散步，然后把这段文字加密以后再发给朋友。")
                : QStringLiteral(
                      "The quick brown fox jumps over the lazy dog, and the meeting "
                      "moved to three in the afternoon with ten copies of the draft. ");
    const qsizetype sentenceBytes = sentence.toUtf8().size();
    return sentence.repeated(std::max<qsizetype>(1, utf8Bytes / sentenceBytes));
}

// Chinese, English, Arabic and emoji on one line, as a decoded chat log with its breaks taken
// out; or with them, a line break after every three pieces.
QString MixedScripts(qsizetype utf8Bytes, bool lineBreaks = false) {
    QString piece = QStringLiteral(
        "你好，朋友 Hello there, friend مرحبا بك يا صديقي 😀👍🏽 加密 "
        "text "
        "نص "
        "🇨🇳 ");
    if (lineBreaks) piece = piece.repeated(3) + u'\n';
    const qsizetype pieceBytes = piece.toUtf8().size();
    return piece.repeated(std::max<qsizetype>(1, utf8Bytes / pieceBytes));
}

// Resident memory of the process, in MiB.
double RssMib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

QString Mib(double mib) { return QStringLiteral("%1 MB").arg(mib * 1.048576, 0, 'f', 0); }

QString Human(qsizetype bytes) {
    return bytes >= (1 << 20) ? QStringLiteral("%1 MiB").arg(bytes >> 20)
                              : QStringLiteral("%1 KiB").arg(bytes >> 10);
}

void Row(const QString& measure, const QString& value, const QString& target, bool met) {
    std::printf("| window | %s | %s | - | - | %s | %s |\n", qPrintable(measure), qPrintable(value),
                qPrintable(target), target == "-" ? "-" : (met ? "yes" : "no"));
    std::fflush(stdout);
}

// Runs what is left in the event loop (deferred work included) and returns the longest single
// pass: what a key press arriving meanwhile would have waited for.
double DrainLongestPass(int passes = 400) {
    double longest = 0;
    for (int i = 0; i < passes; ++i) {
        const auto start = Clock::now();
        QCoreApplication::processEvents();
        longest = std::max(longest, MsSince(start));
    }
    return longest;
}

constexpr int kFields[] = {IDC_ENC_PLAIN,    IDC_ENC_KEY1,     IDC_ENC_KEY2, IDC_ENC_CIPHER,
                           IDC_ENC_COMBINED, IDC_CREDIT,       IDC_DEC_KEY1, IDC_DEC_KEY2,
                           IDC_DEC_CIPHER,   IDC_DEC_COMBINED, IDC_DEC_PLAIN};

// Paints every field at once, as the event loop does after a key press: one pass over the
// fields' region of the window.
void RepaintFields(CKalvexDlg& dlg) {
    QRegion fields;
    for (const int id : kFields) fields += dlg.GetDlgItem(id)->geometry();
    dlg.repaint(fields);
}

// A click on a decode button to the end of the repaint, and the longest pass of the work left
// after it; false if the decoded text is not the expected one.
bool TimeDecode(CKalvexDlg& dlg, int button, const QString& measure, const QString& expected) {
    const auto start = Clock::now();
    qobject_cast<QPushButton*>(dlg.GetDlgItem(button))->click();
    RepaintFields(dlg);
    const double ms = MsSince(start);
    const double stall = DrainLongestPass();
    const bool right = dlg.GetDlgItemText(IDC_DEC_PLAIN) == expected;
    Row(measure, QStringLiteral("%1 ms").arg(ms, 0, 'f', 1), "<= 100 ms",
        ms <= 100 && stall <= 100 && right);
    return right;
}

// A key press in the plaintext field, then every field repainted (or the whole window: its
// labels, buttons and frames too, which a key press leaves as they were).
double Keystroke(CKalvexDlg& dlg, QWidget* plain, char key, bool wholeWindow = false,
                 double* cpuMs = nullptr) {
    const auto start = Clock::now();
    const double cpuStart = ThreadCpuMs();
    QTest::keyClick(plain, key);
    if (wholeWindow) {
        dlg.repaint();
    } else {
        RepaintFields(dlg);
    }
    if (cpuMs) *cpuMs = ThreadCpuMs() - cpuStart;
    return MsSince(start);
}

QString MedianWorst(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return QStringLiteral("%1 / %2 ms").arg(ms[ms.size() / 2], 0, 'f', 1).arg(ms.back(), 0, 'f', 1);
}

kalvex::textfield::TextField* Field(CKalvexDlg& dlg, int id) {
    return qobject_cast<kalvex::textfield::TextField*>(dlg.GetDlgItem(id));
}

// What `keys` letters typed one by one cost: each key to the end of its repaint, the window
// thread's CPU time for it, and the longest event-loop pass after any of them.
struct KeyTimes {
    std::vector<double> ms;
    std::vector<double> cpu;
    std::vector<long> faults;  // page faults of the window's thread during each key
    double stall = 0;
};

KeyTimes TypeKeys(CKalvexDlg& dlg, kalvex::textfield::TextField* field, int keys) {
    KeyTimes t;
    for (int i = 0; i < keys; ++i) {
        double cpuMs = 0;
        const long faults = ThreadPageFaults();
        t.ms.push_back(Keystroke(dlg, field, static_cast<char>('a' + i % 26), false, &cpuMs));
        t.faults.push_back(ThreadPageFaults() - faults);
        t.cpu.push_back(cpuMs);
        t.stall = std::max(t.stall, DrainLongestPass(20));
    }
    if (qEnvironmentVariableIsSet("KALVEX_BENCH_EACH_KEY")) {
        for (std::size_t i = 0; i < t.ms.size(); ++i) {
            std::fprintf(stderr, "key %zu: %.1f ms, CPU %.1f ms, %ld page faults\n", i, t.ms[i],
                         t.cpu[i], t.faults[i]);
        }
    }
    return t;
}

// Key presses in the middle of a text with no line break (the hard place: the paragraph around
// the caret is as long as the text). The bench keeps no reference of its own to the text, as no
// one would in the program: the field's first edit would copy it.
// With an encoding, the window writes plaintexts in that code page meanwhile.
void OneLineKeystrokes(CKalvexDlg& dlg, const QString& what, QString text, int keys,
                       const char* encoding = nullptr) {
    kalvex::textfield::TextField* plain = Field(dlg, IDC_ENC_PLAIN);
    const qsizetype bytes = text.toUtf8().size();
    if (encoding) dlg.m_encoding = kalvex::codepage::FindEncoding(encoding);
    const qsizetype middle = text.size() / 2;
    dlg.SetDlgItemText(IDC_ENC_PLAIN, std::exchange(text, QString()));
    DrainLongestPass();
    plain->setFocus();
    plain->setCursorPosition(middle);
    DrainLongestPass();
    auto [ms, cpu, faults, stall] = TypeKeys(dlg, plain, keys);
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double worst = sorted.back();
    const QString under =
        encoding ? QStringLiteral(" under %1").arg(dlg.m_encoding->name.data()) : QString();
    const QString label =
        QStringLiteral("keystroke in the middle of %1 on one line (%2)%3, median / worst of %4")
            .arg(Human(bytes), what, under)
            .arg(keys);
    if (bytes <= (1 << 20) + (1 << 16)) {
        Row(label, MedianWorst(ms), "<= 16 ms", median <= 16 && worst <= 16);
    } else if (encoding) {
        Row(label, MedianWorst(ms), "worst <= 25 ms", worst <= 25);
    } else {
        Row(label, MedianWorst(ms), "worst <= 50 ms", worst <= 50);
    }
    Row(QStringLiteral("keystroke in the middle of %1 on one line (%2)%3, CPU time of the "
                       "window's thread, median / worst")
            .arg(Human(bytes), what, under),
        MedianWorst(cpu), "-", true);
    Row("longest event-loop pass between those keystrokes",
        QStringLiteral("%1 ms").arg(stall, 0, 'f', 1), "<= 100 ms", stall <= 100);
    dlg.SetDlgItemText(IDC_ENC_PLAIN, QString());
    dlg.m_encoding.reset();
    DrainLongestPass();
}

// Key presses at the end of prose with line breaks, as in the main rows, while the window writes
// plaintexts in a code page (its bytes converted again only around the edit, its lost characters
// marked).
void CodePageKeystrokes(CKalvexDlg& dlg, const char* encoding, const QString& what, QString text,
                        int keys) {
    kalvex::textfield::TextField* plain = Field(dlg, IDC_ENC_PLAIN);
    dlg.m_encoding = kalvex::codepage::FindEncoding(encoding);
    const qsizetype bytes = text.toUtf8().size();
    const qsizetype end = text.size();
    // Nothing here holds the text once the field has it, as in the program: the field's first
    // edit would otherwise copy it.
    dlg.SetDlgItemText(IDC_ENC_PLAIN, std::exchange(text, QString()));
    DrainLongestPass();
    plain->setFocus();
    plain->setCursorPosition(end);
    DrainLongestPass();
    auto [ms, cpu, faults, stall] = TypeKeys(dlg, plain, keys);
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double worst = ms.back();
    const QString label = QStringLiteral("keystroke at %1 under %2, median / worst of %3")
                              .arg(Human(bytes), what)
                              .arg(keys);
    if (bytes <= (1 << 20) + (1 << 16)) {
        Row(label, MedianWorst(ms), "<= 16 ms", median <= 16 && worst <= 16);
    } else {
        Row(label, MedianWorst(ms), "worst <= 25 ms", worst <= 25);
    }
    Row(QStringLiteral("keystroke at %1 under %2, CPU time of the window's thread, median / worst")
            .arg(Human(bytes), what),
        MedianWorst(cpu), "-", true);
    Row("longest event-loop pass between those keystrokes",
        QStringLiteral("%1 ms").arg(stall, 0, 'f', 1), "<= 100 ms", stall <= 100);
    dlg.SetDlgItemText(IDC_ENC_PLAIN, QString());
    dlg.m_encoding.reset();
}

// Ctrl+End in the plaintext field while the text is still being laid out, then Page Up three
// times: each key to the end of the repaint, and the longest event-loop pass after each.
void PageUpAfterCtrlEnd(CKalvexDlg& dlg, const QString& what, qsizetype bytes,
                        const QString& text) {
    kalvex::textfield::TextField* plain = Field(dlg, IDC_ENC_PLAIN);
    dlg.SetDlgItemText(IDC_ENC_PLAIN, text);
    DrainLongestPass(20);
    plain->setFocus();
    plain->setCursorPosition(0);
    DrainLongestPass(20);
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        const auto start = Clock::now();
        QTest::keyClick(plain, key, modifiers);
        RepaintFields(dlg);
        return MsSince(start);
    };
    double slowest = press(Qt::Key_End, Qt::ControlModifier);
    double stall = DrainLongestPass(20);
    for (int i = 0; i < 3; ++i) {
        slowest = std::max(slowest, press(Qt::Key_PageUp, Qt::NoModifier));
        stall = std::max(stall, DrainLongestPass(20));
    }
    // Three pages up from the end, and on screen.
    const qsizetype caret = plain->cursorPosition();
    const bool right = caret > 0 && caret < text.size() &&
                       plain->viewport()->rect().contains(plain->cursorRect().center());
    Row("Ctrl+End then Page Up three times in " + Human(bytes) + " of " + what +
            ", slowest key + longest pass after",
        QStringLiteral("%1 + %2 ms").arg(slowest, 0, 'f', 1).arg(stall, 0, 'f', 1) +
            (right ? "" : " (caret not three pages up and shown)"),
        "<= 100 ms", slowest <= 100 && stall <= 100 && right);
    dlg.SetDlgItemText(IDC_ENC_PLAIN, QString());
    DrainLongestPass();
}

// Six pastes of 10 MiB into a field, each selected whole and deleted, as a user trying the
// window out would; then the memory while the window sits idle after the last.
void PasteClearCycles(CKalvexDlg& dlg, int id, const QString& name, double freshMib) {
    kalvex::textfield::TextField* field = Field(dlg, id);
    const QString text = Base64Blob(10 << 20);
    QGuiApplication::clipboard()->setText(text);
    field->setFocus();
    const int trimsBefore = kalvex::heap::HeapTrimCount();
    double peak = 0;
    for (int cycle = 0; cycle < 6; ++cycle) {
        field->paste();
        DrainLongestPass(50);
        peak = std::max(peak, RssMib());
        field->selectAll();
        field->deleteSelection();
        DrainLongestPass(50);
    }
    const double afterCycles = RssMib();
    Idle(1000);
    const double afterIdle = RssMib();
    Row("RSS after six paste / select all / delete cycles of 10 MiB in " + name +
            " (fresh: " + Mib(freshMib) + ")",
        Mib(afterCycles) + ", peak " + Mib(peak), "-", true);
    const int trims = kalvex::heap::HeapTrimCount() - trimsBefore;
    Row("RSS one second after clearing " + name + QStringLiteral(" (%1 trims)").arg(trims),
        Mib(afterIdle), "<= fresh + 64 MB", afterIdle <= freshMib + 61);
    if (trims == 0) {
        // The field did not ask for a trim: what one would have given.
        kalvex::heap::RequestHeapTrim();
        Idle(1000);
        const double trimmed = RssMib();
        Row("RSS one second after a trim requested on clearing " + name,
            Mib(trimmed) +
                QStringLiteral(" (%1 trims)").arg(kalvex::heap::HeapTrimCount() - trimsBefore),
            "<= fresh + 64 MB", trimmed <= freshMib + 61);
    }
    QGuiApplication::clipboard()->clear();
}

// Emoji as chats are full of: people with skin tones, families joined by ZWJ, flags, hearts;
// a line break after every few.
QString EmojiText(qsizetype utf8Bytes) {
    const QString piece =
        QStringLiteral("😀👍🏽👨‍👩‍👧🇨🇳❤️🙂🙃🎉 好 ")
            .repeated(3) +
        u'\n';
    const qsizetype pieceBytes = piece.toUtf8().size();
    return piece.repeated(std::max<qsizetype>(1, utf8Bytes / pieceBytes));
}

// An action to the end of its repaint, then the longest event-loop pass after it: the longer of
// the two is what a key pressed meanwhile would wait for.
double ActionPass(CKalvexDlg& dlg, const std::function<void()>& action) {
    const auto start = Clock::now();
    action();
    RepaintFields(dlg);
    const double ms = MsSince(start);
    return std::max(ms, DrainLongestPass(100));
}

void ClearField(CKalvexDlg& dlg, int id) {
    dlg.SetDlgItemText(id, QString());
    DrainLongestPass();
}

// A paste with Ctrl+V into an empty field; its longest pass against `targetMs`, with the page
// faults of the window's thread meanwhile: the first paste of a text that long in the process
// takes its memory fresh from the system. `again` pastes it a second time, into a heap that
// has served it once.
void PasteRow(CKalvexDlg& dlg, int id, const QString& what, qsizetype bytes, const QString& text,
              double targetMs, bool again = false) {
    QWidget* field = dlg.GetDlgItem(id);
    QGuiApplication::clipboard()->setText(text);
    for (int round = 0; round < (again ? 2 : 1); ++round) {
        ClearField(dlg, id);
        field->setFocus();
        DrainLongestPass(20);
        const long faults = ThreadPageFaults();
        const double pass =
            ActionPass(dlg, [&] { QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier); });
        const long faulted = ThreadPageFaults() - faults;
        const bool right = dlg.GetDlgItemText(id).size() == text.size() ||
                           qobject_cast<QLineEdit*>(field);  // a key field keeps a number's worth
        Row(QStringLiteral("paste of %1 of %2 into %3%4, longest pass")
                .arg(Human(bytes), what)
                .arg(id)
                .arg(round == 0 ? QString() : QStringLiteral(", again")),
            QStringLiteral("%1 ms (%2 page faults)").arg(pass, 0, 'f', 1).arg(faulted) +
                (right ? "" : " (text not all there)"),
            QStringLiteral("<= %1 ms").arg(targetMs), pass <= targetMs && right);
    }
    ClearField(dlg, id);
    QGuiApplication::clipboard()->clear();
}

// What a hostile user does to a key field: 4 MB pasted into it, then selected whole by keys, by
// a drag, and from its start to its end.
void KeyFieldRows(CKalvexDlg& dlg) {
    constexpr int kId = IDC_DEC_KEY1;
    auto* field = qobject_cast<QLineEdit*>(dlg.GetDlgItem(kId));
    const QString text = Base64Blob(4'000'000);
    QGuiApplication::clipboard()->setText(text);
    field->setFocus();
    field->selectAll();
    DrainLongestPass(20);
    const struct {
        const char* name;
        std::function<void()> action;
    } actions[] = {
        {"paste of 4 MB", [&] { QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier); }},
        {"select all", [&] { QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier); }},
        {"drag-select",
         [&] {
             QTest::mousePress(field, Qt::LeftButton, {}, QPoint(2, field->height() / 2));
             QTest::mouseMove(field, QPoint(field->width() - 2, field->height() / 2));
             QTest::mouseRelease(field, Qt::LeftButton, {},
                                 QPoint(field->width() - 2, field->height() / 2));
         }},
        {"Ctrl+Shift+End",
         [&] {
             QTest::keyClick(field, Qt::Key_Home);
             QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
         }},
    };
    for (const auto& a : actions) {
        const double pass = ActionPass(dlg, a.action);
        Row(QStringLiteral("%1 in the key field %2 (%3 characters), longest pass")
                .arg(a.name)
                .arg(kId)
                .arg(field->text().size()),
            QStringLiteral("%1 ms").arg(pass, 0, 'f', 1), "<= 100 ms", pass <= 100);
    }
    // Arrows and clicks in it holding a number, then filled to its limit with emoji (100 KB
    // pasted, as a user might by mistake): each within a frame.
    for (const bool emoji : {false, true}) {
        field->selectAll();
        QGuiApplication::clipboard()->setText(emoji ? EmojiText(100'000)
                                                    : QStringLiteral("1734512345"));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        DrainLongestPass(20);
        std::vector<double> keys, clicks;
        for (int i = 0; i < 20; ++i) {
            keys.push_back(ActionPass(
                dlg, [&] { QTest::keyClick(field, i % 2 ? Qt::Key_Left : Qt::Key_Right); }));
            clicks.push_back(ActionPass(dlg, [&] {
                QTest::mouseClick(field, Qt::LeftButton, {},
                                  QPoint(4 + i * (field->width() - 8) / 20, field->height() / 2));
            }));
        }
        const double worst = std::max(*std::max_element(keys.begin(), keys.end()),
                                      *std::max_element(clicks.begin(), clicks.end()));
        Row(QStringLiteral("arrow key / click in the key field %1 holding %2 (%3 characters), "
                           "median / worst of 20, every field repainted")
                .arg(kId)
                .arg(emoji ? "its longest text of emoji" : "a number")
                .arg(field->text().size()),
            MedianWorst(keys) + " / " + MedianWorst(clicks), "worst <= 16 ms", worst <= 16);
    }
    QToolTip::hideText();
    dlg.SetDlgItemText(kId, QStringLiteral("0"));
    QGuiApplication::clipboard()->clear();
    DrainLongestPass();
}

// A click in the plaintext field while a composition is open at the end of a long text: the
// input method commits it and the caret goes where the click went.
void ClickWhileComposingRow(CKalvexDlg& dlg, qsizetype bytes, double targetMs) {
    kalvex::textfield::TextField* plain = Field(dlg, IDC_ENC_PLAIN);
    dlg.SetDlgItemText(IDC_ENC_PLAIN, MixedScripts(bytes, true));
    DrainLongestPass(20);
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_End, Qt::ControlModifier);
    DrainLongestPass(20);
    kalvex::test::FakeInputMethod::Instance()->Compose(QStringLiteral("pinyin"));
    DrainLongestPass(20);
    const double pass = ActionPass(
        dlg, [&] { QTest::mouseClick(plain->viewport(), Qt::LeftButton, {}, QPoint(30, 10)); });
    const bool committed = plain->text().endsWith(QStringLiteral("pinyin"));
    Row(QStringLiteral("click in 明文 (1004) while composing at the end of %1 of mixed scripts, "
                       "longest pass")
            .arg(Human(bytes)),
        QStringLiteral("%1 ms").arg(pass, 0, 'f', 1) + (committed ? "" : " (not committed)"),
        QStringLiteral("<= %1 ms").arg(targetMs), pass <= targetMs && committed);
    ClearField(dlg, IDC_ENC_PLAIN);
}

// Every user action within a frame: pastes into each large field, the key field under attack, a
// click with a composition open, and text made of emoji.
void ActionRows(CKalvexDlg& dlg, int maxMib, int keys) {
    // The fonts for every script and the emoji load once, at the first text that needs them:
    // a cost of the first such text in the process, not of each paste.
    dlg.SetDlgItemText(IDC_ENC_PLAIN, MixedScripts(4 << 10, true) + EmojiText(4 << 10));
    RepaintFields(dlg);
    ClearField(dlg, IDC_ENC_PLAIN);
    for (const qsizetype size : {qsizetype(1) << 20, qsizetype(10) << 20}) {
        if (size > (qsizetype(maxMib) << 20)) break;
        const double target = size <= (1 << 20) ? 16 : 100;
        for (const int id : {IDC_ENC_PLAIN, IDC_DEC_COMBINED, IDC_DEC_CIPHER})
            PasteRow(dlg, id, QStringLiteral("mixed scripts"), size, MixedScripts(size, true),
                     target, id == IDC_ENC_PLAIN);
        ClickWhileComposingRow(dlg, size, target);
    }
    KeyFieldRows(dlg);
    PasteRow(dlg, IDC_ENC_PLAIN, QStringLiteral("emoji"), 1 << 20, EmojiText(1 << 20), 50);
    kalvex::textfield::TextField* plain = Field(dlg, IDC_ENC_PLAIN);
    dlg.SetDlgItemText(IDC_ENC_PLAIN, EmojiText(1 << 20));
    DrainLongestPass();
    plain->setFocus();
    plain->setCursorPosition(plain->text().size() / 2);
    DrainLongestPass();
    auto [ms, cpu, faults, stall] = TypeKeys(dlg, plain, keys);
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    // The first key near emoji also finds, once per process, which fallback fonts hold the
    // characters around it, and takes fresh memory for the text's room to grow.
    Row(QStringLiteral("keystroke in the middle of 1 MiB of emoji, median / worst of %1").arg(keys),
        MedianWorst(ms) + QStringLiteral(" (first key %1 ms, %2 page faults)")
                              .arg(ms.front(), 0, 'f', 1)
                              .arg(faults.front()),
        "worst <= 16 ms", sorted.back() <= 16);
    Row("keystroke in the middle of 1 MiB of emoji, CPU time of the window's thread, median / "
        "worst",
        MedianWorst(cpu), "-", true);
    ClearField(dlg, IDC_ENC_PLAIN);
}

// Peak resident memory of the process so far, in MiB.
double PeakRssMib() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kib = 0;
            status >> kib;
            return kib / 1024;
        }
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

// A whole round as a user makes it with a long text: `mib` MiB of mixed scripts pasted into the
// plaintext, encrypted and copied, the line pasted into the decoding panel and decoded; then
// every field cleared as a user clears it (the decoded plaintext by decoding nothing). Peak memory
// against the text in the window, and the memory a second after clearing against what undo may
// still hold (32 MiB in each of the two fields the user cleared).
void MemoryRound(CKalvexDlg& dlg, int mib, double freshMib) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto paste = [&](int id, QString text) {
        clipboard->setText(std::exchange(text, QString()));
        QWidget* field = dlg.GetDlgItem(id);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        DrainLongestPass(50);
    };
    const auto click = [&](int id) {
        qobject_cast<QPushButton*>(dlg.GetDlgItem(id))->click();
        DrainLongestPass(50);
    };
    paste(IDC_ENC_PLAIN, MixedScripts(qsizetype(mib) << 20, true));
    click(IDC_ENCRYPT);
    paste(IDC_DEC_COMBINED, clipboard->text());
    click(IDC_DECODE_TWO);
    qsizetype textBytes = 0;
    for (const int id : kFields) textBytes += dlg.GetDlgItemText(id).toUtf8().size();
    const bool right = dlg.GetDlgItemText(IDC_DEC_PLAIN) == dlg.GetDlgItemText(IDC_ENC_PLAIN);
    const double textMib = double(textBytes) / (1 << 20);
    const double peak = PeakRssMib();
    Row(QStringLiteral("peak RSS over a round with %1 MiB of mixed scripts (paste, encrypt and "
                       "copy, paste the line, decode; %2 of text in the window)")
                .arg(mib)
                .arg(Mib(textMib)) +
            (right ? "" : " (decoded text differs)"),
        QStringLiteral("%1 (%2x the text)").arg(Mib(peak)).arg(peak / textMib, 0, 'f', 1),
        "<= 8x the text", peak <= 8 * textMib && right);
    for (const int id : {IDC_ENC_PLAIN, IDC_DEC_COMBINED}) {
        QWidget* field = dlg.GetDlgItem(id);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        DrainLongestPass(50);
    }
    QWidget* cipher = dlg.GetDlgItem(IDC_DEC_CIPHER);
    cipher->setFocus();
    QTest::keyClick(cipher, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(cipher, Qt::Key_Delete);
    click(IDC_DECODE_ONE);  // decodes nothing: the decoded plaintext goes too
    clipboard->clear();
    Idle(1000);
    const double after = RssMib();
    const double undoMib = 2 * 32 * 2;  // two fields' undo, UTF-16
    Row(QStringLiteral("RSS one second after clearing every field (fresh: %1, undo may hold "
                       "%2)")
            .arg(Mib(freshMib), Mib(undoMib)),
        Mib(after), "<= fresh + 2x undo", after <= freshMib + 2 * undoMib);
}

// Milliseconds since the kernel started this process (10 ms steps): loading the libraries
// counts too. Negative if /proc is not there.
double MsSinceExec() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    const auto paren = line.rfind(')');
    if (paren == std::string::npos) return -1;
    std::istringstream fields(line.substr(paren + 2));
    std::string field;
    // The 22nd field: the start time, in clock ticks after boot.
    for (int i = 3; i <= 22; ++i) fields >> field;
    if (field.empty()) return -1;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double startMs = std::stod(field) * 1000 / double(sysconf(_SC_CLK_TCK));
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6 - startMs;
}

// What the command line asks for.
struct BenchOptions {
    int maxMib = 16;
    qsizetype onlySize = 0;
    int keys = 50;
    bool oneLineOnly = false;
    bool actionsOnly = false;
    bool keyFieldOnly = false;
    int memoryMib = 0;
};

BenchOptions ParseOptions(int argc, char* argv[]) {
    BenchOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--one-line") == 0) options.oneLineOnly = true;
        if (std::strcmp(argv[i], "--actions") == 0) options.actionsOnly = true;
        if (std::strcmp(argv[i], "--key-field") == 0) options.keyFieldOnly = true;
        if (i + 1 == argc) break;
        if (std::strcmp(argv[i], "--max-mib") == 0) options.maxMib = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--memory-round") == 0) options.memoryMib = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--keys") == 0) options.keys = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--size-kib") == 0)
            options.onlySize = qsizetype(std::atoi(argv[i + 1])) << 10;
    }
    return options;
}

// Shows the window focused, as the window a user types in is, and reports how long start-up
// took. False if it never showed.
bool ShowWindow(CKalvexDlg& dlg, Clock::time_point processStart) {
    dlg.Create();
    dlg.show();
    if (!QTest::qWaitForWindowExposed(&dlg)) return false;
    // Its fields take the focus and act on it.
    dlg.activateWindow();
    if (!QTest::qWaitForWindowActive(&dlg)) return false;
    dlg.repaint();
    const double fromExec = MsSinceExec();
    Row("start-up to window shown (from main(), offscreen)",
        QStringLiteral("%1 ms").arg(MsSince(processStart), 0, 'f', 1), "-", true);
    if (fromExec >= 0) {
        Row("start-up to window shown (from exec, libraries loaded, offscreen)",
            QStringLiteral("%1 ms").arg(fromExec, 0, 'f', 0), "-", true);
    }
    return true;
}

// Memory first, while the process is fresh: large texts in and out of the decoding panel's
// ciphertext and the plaintext, then the window left idle.
void FreshMemoryRows(CKalvexDlg& dlg, const BenchOptions& options) {
    Idle(300);
    const double freshMib = RssMib();
    Row("RSS fresh, window shown", Mib(freshMib), "-", true);
    if (options.maxMib >= 10 && !options.onlySize) {
        PasteClearCycles(dlg, IDC_DEC_CIPHER, QStringLiteral("密文 (1016)"), freshMib);
        PasteClearCycles(dlg, IDC_ENC_PLAIN, QStringLiteral("明文 (1004)"), freshMib);
    }
}

// Keys typed at the end of prose of growing sizes in the plaintext field.
void ProseKeystrokeRows(CKalvexDlg& dlg, const BenchOptions& options) {
    kalvex::textfield::TextField* plain = Field(dlg, IDC_ENC_PLAIN);
    const qsizetype sizes[] = {1 << 10, 100 << 10, 1 << 20, 4 << 20, 16 << 20};
    for (const qsizetype size : sizes) {
        if (size > (qsizetype(options.maxMib) << 20) || options.oneLineOnly) break;
        if (options.onlySize && size != options.onlySize) continue;
        dlg.SetDlgItemText(IDC_ENC_PLAIN, Prose(size));
        DrainLongestPass();
        plain->setFocus();
        plain->setCursorPosition(plain->text().size());
        auto [ms, cpu, faults, stall] = TypeKeys(dlg, plain, options.keys);
        const double worst = *std::max_element(ms.begin(), ms.end());
        if (size <= (1 << 20)) {
            std::sort(ms.begin(), ms.end());
            Row("keystroke at " + Human(size) + ", median / worst of " +
                    QString::number(options.keys),
                MedianWorst(ms), "<= 16 ms", ms[ms.size() / 2] <= 16 && worst <= 16);
        } else {
            Row("keystroke at " + Human(size) + ", median / worst of " +
                    QString::number(options.keys),
                MedianWorst(ms), "worst <= 100 ms", worst <= 100);
        }
        Row("keystroke at " + Human(size) + ", CPU time of the window's thread, median / worst",
            MedianWorst(cpu), "-", true);
        Row("longest event-loop pass between keystrokes at " + Human(size),
            QStringLiteral("%1 ms").arg(stall, 0, 'f', 1), "<= 100 ms", stall <= 100);
        if (size == (16 << 20)) {
            // The first key after the user stopped for a while: the heap may have been trimmed.
            Idle(1000);
            const double ms1 = Keystroke(dlg, plain, 'z');
            Row("keystroke at 16 MiB after one second idle",
                QStringLiteral("%1 ms").arg(ms1, 0, 'f', 1), "<= 100 ms", ms1 <= 100);
        }
        if (size == (1 << 20)) {
            ms.clear();
            for (int i = 0; i < options.keys; ++i) {
                ms.push_back(Keystroke(dlg, plain, static_cast<char>('a' + i % 26), true));
                DrainLongestPass(20);
            }
            Row("keystroke at 1 MiB with the whole window repainted, median / worst of " +
                    QString::number(options.keys),
                MedianWorst(ms), "-", true);
        }
    }
}

void CodePageKeystrokeRows(CKalvexDlg& dlg, const BenchOptions& options) {
    // The same prose written in GBK; and in Windows-1252, which lacks its Chinese: most of its
    // characters are lost and marked.
    for (const qsizetype size : {qsizetype(1) << 20, qsizetype(16) << 20}) {
        if (size > (qsizetype(options.maxMib) << 20) ||
            (options.onlySize && size != options.onlySize) || options.oneLineOnly)
            continue;
        CodePageKeystrokes(dlg, "gbk", QStringLiteral("GBK"), Prose(size), options.keys);
    }
    if ((!options.onlySize || options.onlySize == (1 << 20)) && !options.oneLineOnly) {
        CodePageKeystrokes(dlg, "1252",
                           QStringLiteral("Windows-1252, Chinese prose (most characters lost)"),
                           Prose(1 << 20), options.keys);
    }
}

void OneLineKeystrokeRows(CKalvexDlg& dlg, const BenchOptions& options) {
    // Text with no line break at all, in the plaintext field.
    if (!options.onlySize) {
        OneLineKeystrokes(dlg, QStringLiteral("Base64 blob"), Base64Blob(1 << 20), options.keys);
        OneLineKeystrokes(dlg, QStringLiteral("Chinese paragraph"), OneParagraph(1 << 20, true),
                          options.keys);
        OneLineKeystrokes(dlg, QStringLiteral("English paragraph"), OneParagraph(1 << 20, false),
                          options.keys);
    }
    if (options.maxMib >= 16 && (!options.onlySize || options.onlySize == (qsizetype(16) << 20)))
        OneLineKeystrokes(dlg, QStringLiteral("Base64 blob"), Base64Blob(16 << 20), options.keys);
    // The same in a code page: Chinese, which GBK writes in two bytes a character.
    for (const qsizetype size : {qsizetype(1) << 20, qsizetype(16) << 20}) {
        if (size > (qsizetype(options.maxMib) << 20) ||
            (options.onlySize && size != options.onlySize))
            continue;
        OneLineKeystrokes(dlg, QStringLiteral("Chinese paragraph"), OneParagraph(size, true),
                          options.keys, "gbk");
    }
}

void NavigationRows(CKalvexDlg& dlg, const BenchOptions& options) {
    // Navigation far from what is laid out: the rows near the end are needed long before the
    // layout from the event loop gets there.
    if (!options.onlySize) {
        for (const qsizetype size : {qsizetype(1) << 20, qsizetype(10) << 20}) {
            if (size > (qsizetype(options.maxMib) << 20)) break;
            PageUpAfterCtrlEnd(dlg, QStringLiteral("mixed scripts with line breaks"), size,
                               MixedScripts(size, true));
        }
    }
}

void PasteRows(CKalvexDlg& dlg, const BenchOptions& options) {
    // A paste of 10 MiB into the empty plaintext field, as Ctrl+V inserts it: one change, one
    // encryption of the whole text. With line breaks, and on one line: the window is frozen until
    // the repaint, and then for the longest pass of what is left.
    if (options.maxMib >= 10 && !options.onlySize) {
        for (const bool oneLine : {false, true}) {
            dlg.SetDlgItemText(IDC_ENC_PLAIN, QString());
            DrainLongestPass();
            const QString pasted = oneLine ? Base64Blob(10 << 20) : Prose(10 << 20);
            Field(dlg, IDC_ENC_PLAIN)->setFocus();
            const auto start = Clock::now();
            Field(dlg, IDC_ENC_PLAIN)->insertText(pasted);
            RepaintFields(dlg);
            const double pasteMs = MsSince(start);
            const double after = DrainLongestPass();
            Row(oneLine ? "paste of 10 MiB on one line into the empty plaintext field, to the "
                          "repaint + longest pass after"
                        : "paste of 10 MiB into the empty plaintext field, to the repaint + "
                          "longest pass after",
                QStringLiteral("%1 + %2 ms").arg(pasteMs, 0, 'f', 0).arg(after, 0, 'f', 0),
                "<= 1 s", pasteMs + after <= 1000);
        }
        dlg.SetDlgItemText(IDC_ENC_PLAIN, QString());
        DrainLongestPass();
    }
}

void MixedScriptsDecodeRows(CKalvexDlg& dlg, const BenchOptions& options) {
    // 1 MiB of mixed scripts on one line decoded into the plaintext field of the decoding panel:
    // the first rows show at once, the rest is laid out in short passes.
    if (!options.onlySize) {
        const QString mixed = MixedScripts(1 << 20);
        const kalvex::EncryptResult m = kalvex::EncryptText(mixed.toStdString());
        dlg.SetDlgItemText(IDC_DEC_KEY1, QString::number(m.keyOne));
        dlg.SetDlgItemText(IDC_DEC_KEY2, QString::number(m.keyTwo));
        dlg.SetDlgItemText(IDC_DEC_CIPHER, QString::fromStdString(m.ciphertext));
        DrainLongestPass();
        const auto start = Clock::now();
        qobject_cast<QPushButton*>(dlg.GetDlgItem(IDC_DECODE_ONE))->click();
        RepaintFields(dlg);
        const double shownMs = MsSince(start);
        const double stall = DrainLongestPass(2000);
        const bool right = dlg.GetDlgItemText(IDC_DEC_PLAIN) == mixed;
        Row("1 MiB of mixed scripts on one line decoded into 明文 (1019), to the first rows shown",
            QStringLiteral("%1 ms").arg(shownMs, 0, 'f', 1), "<= 100 ms", shownMs <= 100 && right);
        Row("longest event-loop pass while the rest of it is laid out",
            QStringLiteral("%1 ms").arg(stall, 0, 'f', 1), "<= 16 ms", stall <= 16);
        for (const int id : {IDC_DEC_CIPHER, IDC_DEC_PLAIN, IDC_DEC_COMBINED}) {
            dlg.SetDlgItemText(id, QString());
        }
        DrainLongestPass();
    }
}

// Decode one and decode two on 1 MiB of prose; false if either gave the wrong text.
bool DecodeRows(CKalvexDlg& dlg) {
    // Decoding a long text writes a long single line into the editable fields.
    const QString prose = Prose(1 << 20);
    const kalvex::EncryptResult r = kalvex::EncryptText(prose.toStdString());
    const QString cipher = QString::fromStdString(r.ciphertext);
    dlg.SetDlgItemText(IDC_ENC_PLAIN, QString());
    dlg.SetDlgItemText(IDC_DEC_KEY1, QString::number(r.keyOne));
    dlg.SetDlgItemText(IDC_DEC_KEY2, QString::number(r.keyTwo));
    dlg.SetDlgItemText(IDC_DEC_CIPHER, cipher);
    DrainLongestPass();
    const bool oneRight = TimeDecode(dlg, IDC_DECODE_ONE, "decode one, 1 MiB", prose);

    dlg.SetDlgItemText(IDC_DEC_PLAIN, QString());
    dlg.SetDlgItemText(IDC_DEC_CIPHER, QString());
    dlg.SetDlgItemText(IDC_DEC_COMBINED,
                       QStringLiteral("%1 %2 %3").arg(r.keyOne).arg(r.keyTwo).arg(cipher));
    DrainLongestPass();
    const bool twoRight = TimeDecode(dlg, IDC_DECODE_TWO, "decode two, 1 MiB", prose);
    for (const int id : {IDC_DEC_PLAIN, IDC_DEC_CIPHER, IDC_DEC_COMBINED})
        dlg.SetDlgItemText(id, {});
    return oneRight && twoRight;
}

}  // namespace

int main(int argc, char* argv[]) {
    const auto processStart = Clock::now();
    kalvex::heap::ReuseLargeAllocations();  // as the program's main() does
    kalvex::test::UseFakeInputMethod();     // compositions, as a pinyin input method makes
    const BenchOptions options = ParseOptions(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    kalvex::BuildKeyAlphabet();
    CKalvexDlg dlg;
    if (!ShowWindow(dlg, processStart)) return 1;

    // What the window does once shown, before anyone's first key (fallback fonts learnt).
    Idle(500);
    if (options.memoryMib > 0) {
        Idle(300);
        MemoryRound(dlg, options.memoryMib, RssMib());
        return 0;
    }
    if (options.keyFieldOnly) {
        KeyFieldRows(dlg);
        return 0;
    }
    if (options.actionsOnly) {
        ActionRows(dlg, options.maxMib, options.keys);
        return 0;
    }
    FreshMemoryRows(dlg, options);
    ProseKeystrokeRows(dlg, options);
    CodePageKeystrokeRows(dlg, options);
    OneLineKeystrokeRows(dlg, options);
    if (options.oneLineOnly) return 0;
    NavigationRows(dlg, options);
    PasteRows(dlg, options);
    MixedScriptsDecodeRows(dlg, options);
    if (!DecodeRows(dlg)) std::fprintf(stderr, "window bench: a decode gave the wrong text\n");
    if (!options.onlySize) ActionRows(dlg, options.maxMib, options.keys);
    return 0;
}
