// SPDX-License-Identifier: MIT
#include "app/dlg/heap_trim.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kdlg {
namespace {

std::atomic<int> g_trims{0};

// The timer lives on the GUI thread as a child of the application, so it goes with it.
QTimer* TrimTimer() {
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(kHeapTrimIdleMs);
        QObject::connect(timer, &QTimer::timeout, &TrimHeapNow);
    }
    return timer;
}

void Restart() { TrimTimer()->start(); }

}  // namespace

void RequestHeapTrim() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (QThread::currentThread() == app->thread()) {
        Restart();
    } else {
        QMetaObject::invokeMethod(app, &Restart, Qt::QueuedConnection);
    }
}

void TrimHeapNow() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    ++g_trims;
}

int HeapTrimCount() { return g_trims.load(); }

}  // namespace kdlg
