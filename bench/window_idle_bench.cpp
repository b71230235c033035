// SPDX-License-Identifier: MIT
// What each action in the window costs until the window is idle again: the process's CPU time
// from the action to the end of a second of event loop after it, less what a second of idle
// event loop costs (the caret's blink). A key in a long plaintext must not start work that grows
// with the text beyond what has to see every character (encryption, conversion, the copy into
// the fields); a page, a click or a dragged thumb costs what it shows. Texts with line breaks
// get the same action in a QPlainTextEdit holding the same text beside them. Prints Markdown rows:
//   | area | measure | kalvex | reference | ratio | target | met |
//   Usage: kalvex_window_idle_bench [--max-mib N] [--only TEXT]
//   (sizes above N MiB are skipped, default 16; --only runs the rows whose action names TEXT)
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

#include "app/kalvex_dlg.h"
#include "cipher/key_stream.h"
#include "codepage/encoding.h"
#include "dlg/win_app.h"
#include "event_loop.h"
#include "heap/heap_policy.h"
#include "res/resource.h"
#include "textfield/text_field.h"

using kalvex::CKalvexDlg;
using kalvex::textfield::TextField;

namespace {

// How long the window is left alone after an action: background work, if any, shows in it.
constexpr int kTailMs = 1000;

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// CPU time of the process for `action` and a tail of idle event loop, less an idle tail's; the
// median of `times` runs (an action that can be done again the same, as a key, is run five times:
// other load on the machine lands on one run, not on the figure).
double CpuUntilIdle(const std::function<void()>& action, int times = 1) {
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        Idle(200);
        double idle = ProcessCpuMs();
        Idle(kTailMs);
        idle = ProcessCpuMs() - idle;
        const double start = ProcessCpuMs();
        action();
        Idle(kTailMs);
        ms.push_back(std::max(0.0, ProcessCpuMs() - start - idle));
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Rows whose action does not name this are skipped (--only).
QString g_only;

// Chinese, Arabic, emoji, Latin and combining marks: with a line break after every few pieces,
// or on one line; or one line of Base64, as a ciphertext field holds.
QString Text(const char* kind, qsizetype utf8Bytes) {
    if (std::strcmp(kind, "Base64") == 0) {
        QByteArray raw(utf8Bytes * 3 / 4, Qt::Uninitialized);
        for (qsizetype i = 0; i < raw.size(); ++i) raw[i] = char((i * 2654435761u) >> 13);
        return QString::fromLatin1(raw.toBase64());
    }
    QString piece = QStringLiteral("你好，朋友 Hello there, friend ");
    piece += QStringLiteral("مرحبا بك يا صديقي ");
    piece += QStringLiteral("😀👍🏽 e\u0301a\u0308 加密 text ");
    piece += QStringLiteral("نص ");
    if (std::strcmp(kind, "mixed, line breaks") == 0) piece = piece.repeated(3) + u'\n';
    return piece.repeated(std::max<qsizetype>(1, utf8Bytes / piece.toUtf8().size()));
}

void Row(const QString& measure, double ms, double referenceMs, double targetMs) {
    const QString reference =
        referenceMs >= 0 ? QStringLiteral("QPlainTextEdit %1 ms").arg(referenceMs, 0, 'f', 1)
                         : QStringLiteral("-");
    std::printf("| window | CPU until idle, %s | %.1f ms | %s | - | <= %.0f ms | %s |\n",
                qPrintable(measure), ms, qPrintable(reference), targetMs,
                ms <= targetMs ? "yes" : "no");
    std::fflush(stdout);
}

void DragThumbTo(QAbstractScrollArea* area, double fraction) {
    QScrollBar* bar = area->verticalScrollBar();
    bar->setSliderDown(true);
    bar->setValue(int(fraction * bar->maximum()));
    bar->setSliderDown(false);
}

// One action, done the same way to the plaintext field and, where given, to the reference.
struct Action {
    const char* name;
    std::function<void(QAbstractScrollArea*)> run;
    bool onReference;  // whether the plain text edit can do the same
    int times = 1;     // runs, for the median: more where doing it again changes nothing
};

void Key(QAbstractScrollArea* a, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(a, key, modifiers);
}

const Action kActions[] = {
    {"key at the end of 明文",
     [](QAbstractScrollArea* a) {
         Key(a, Qt::Key_End, Qt::ControlModifier);
         QCoreApplication::processEvents();
         Key(a, Qt::Key_X);
     },
     true, 5},
    {"key in the middle of 明文",
     [](QAbstractScrollArea* a) {
         if (auto* f = qobject_cast<TextField*>(a)) f->setCursorPosition(f->text().size() / 2);
         if (auto* p = qobject_cast<QPlainTextEdit*>(a)) {
             QTextCursor c = p->textCursor();
             c.setPosition(p->document()->characterCount() / 2);
             p->setTextCursor(c);
         }
         Key(a, Qt::Key_X);
     },
     true, 5},
    {"paste of 4 KiB into 明文",
     [](QAbstractScrollArea* a) {
         const QString piece = QStringLiteral("粘贴的文字 pasted ").repeated(200);
         if (auto* f = qobject_cast<TextField*>(a)) f->insertText(piece);
         if (auto* p = qobject_cast<QPlainTextEdit*>(a)) p->insertPlainText(piece);
     },
     true, 3},
    {"click in 明文",
     [](QAbstractScrollArea* a) {
         QTest::mouseClick(a->viewport(), Qt::LeftButton, {}, {40, 20});
     },
     true},
    {"drag in 明文",
     [](QAbstractScrollArea* a) {
         QTest::mousePress(a->viewport(), Qt::LeftButton, {}, {10, 10});
         QTest::mouseMove(a->viewport(), {80, 40});
         QTest::mouseRelease(a->viewport(), Qt::LeftButton, {}, {80, 40});
     },
     true},
    {"Page Down in 明文", [](QAbstractScrollArea* a) { Key(a, Qt::Key_PageDown); }, true},
    {"Ctrl+End in 明文", [](QAbstractScrollArea* a) { Key(a, Qt::Key_End, Qt::ControlModifier); },
     true},
    {"Page Up after Ctrl+End in 明文", [](QAbstractScrollArea* a) { Key(a, Qt::Key_PageUp); },
     true},
    {"Ctrl+Home in 明文", [](QAbstractScrollArea* a) { Key(a, Qt::Key_Home, Qt::ControlModifier); },
     true},
    {"thumb dragged to the middle of 明文", [](QAbstractScrollArea* a) { DragThumbTo(a, 0.5); },
     true},
    {"field resized", [](QAbstractScrollArea* a) { a->resize(a->width() + 40, a->height() + 30); },
     true},
};

TextField* Field(CKalvexDlg& dlg, int id) { return qobject_cast<TextField*>(dlg.GetDlgItem(id)); }

// Every action on one text in the plaintext field, under one encoding, then the decode of its
// combined line (the decoded plaintext field, the key fields and the ciphertext given new text).
void Actions(CKalvexDlg& dlg, const char* kind, qsizetype bytes, const char* encoding,
             double targetMs) {
    dlg.m_encoding = kalvex::codepage::FindEncoding(encoding);
    TextField* plain = Field(dlg, IDC_ENC_PLAIN);
    const QString text = Text(kind, bytes);
    const QString size = bytes >= (1 << 20) ? QStringLiteral("%1 MiB").arg(bytes >> 20)
                                            : QStringLiteral("%1 KiB").arg(bytes >> 10);
    const QString what =
        QStringLiteral("%1 %2, %3").arg(size, QString::fromUtf8(kind), QString::fromUtf8(encoding));
    dlg.SetDlgItemText(IDC_ENC_PLAIN, text);
    plain->setFocus();
    std::unique_ptr<QPlainTextEdit> reference;
    if (std::strcmp(kind, "mixed, line breaks") == 0 && std::strcmp(encoding, "utf-8") == 0) {
        reference = std::make_unique<QPlainTextEdit>();
        reference->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        reference->resize(plain->size());
        reference->setPlainText(text);
        reference->show();
        if (!QTest::qWaitForWindowExposed(reference.get())) reference.reset();
    }
    for (const Action& action : kActions) {
        if (!QString::fromUtf8(action.name).contains(g_only)) continue;
        const double ms = CpuUntilIdle([&] { action.run(plain); }, action.times);
        double referenceMs = -1;
        if (reference && action.onReference) {
            reference->activateWindow();
            referenceMs = CpuUntilIdle([&] { action.run(reference.get()); }, action.times);
            dlg.activateWindow();
            plain->setFocus();
        }
        Row(QStringLiteral("%1, %2").arg(QString::fromUtf8(action.name), what), ms, referenceMs,
            targetMs);
    }
    plain->resize(plain->width() - 40, plain->height() - 30);
    dlg.SetDlgItemText(IDC_DEC_COMBINED, dlg.GetDlgItemText(IDC_ENC_COMBINED));
    const double ms =
        CpuUntilIdle([&] { qobject_cast<QPushButton*>(dlg.GetDlgItem(IDC_DECODE_TWO))->click(); });
    Row(QStringLiteral("解码【二】, %1").arg(what), ms, -1, targetMs);
    dlg.SetDlgItemText(IDC_DEC_COMBINED, QString());
    dlg.SetDlgItemText(IDC_DEC_PLAIN, QString());
}

}  // namespace

int main(int argc, char* argv[]) {
    kalvex::heap::ReuseLargeAllocations();  // as the program's main() does
    int maxMib = 16;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--max-mib") == 0) maxMib = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--only") == 0) g_only = QString::fromUtf8(argv[i + 1]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kalvex::BuildKeyAlphabet();
    CKalvexDlg dlg;
    dlg.Create();
    dlg.show();
    if (!QTest::qWaitForWindowExposed(&dlg)) return 1;
    dlg.activateWindow();
    if (!QTest::qWaitForWindowActive(&dlg)) return 1;
    Idle(500);  // the fallback fonts learnt, as before anyone's first key

    const struct {
        qsizetype bytes;
        double targetMs;
    } sizes[] = {{1 << 20, 30}, {16 << 20, 100}};
    for (const auto& size : sizes) {
        if (size.bytes > (qsizetype(maxMib) << 20)) break;
        for (const char* kind : {"mixed, line breaks", "mixed, one line", "Base64"})
            Actions(dlg, kind, size.bytes, "utf-8", size.targetMs);
        Actions(dlg, "mixed, line breaks", size.bytes, "gbk", size.targetMs);
    }
    return 0;
}
