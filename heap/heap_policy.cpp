// SPDX-License-Identifier: MIT
#include "heap/heap_policy.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "heap/testing/heap_trims.h"

namespace kalvex::heap {

void ReuseLargeAllocations() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
#endif
}

namespace {

std::atomic<int> g_trims{0};

// Less free memory than this is not worth a system call.
constexpr std::size_t kHeapTrimMinFreeBytes = std::size_t(32) << 20;

void TrimHeapNow() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    ++g_trims;
}

void TrimHeapIfMostlyFree();

// The timer lives on the GUI thread as a child of the application, so it goes with it.
QTimer* TrimTimer() {
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(kHeapTrimIdleMs);
        QObject::connect(timer, &QTimer::timeout, &TrimHeapIfMostlyFree);
    }
    return timer;
}

void Restart() { TrimTimer()->start(); }

// Between the keys on a long text the heap holds the texts of the last key free for the next one
// (the old ciphertext and line, tens of megabytes at 16 MiB): giving those back would cost the
// next key its page faults again. Only a heap that is mostly free, after the long texts went
// away, is trimmed.
void TrimHeapIfMostlyFree() {
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    const std::size_t free = info.fordblks;
    const std::size_t used = info.uordblks + info.hblkhd;
    if (free < kHeapTrimMinFreeBytes || free < 2 * used) return;
#endif
    TrimHeapNow();
}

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

void PostponeHeapTrim() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    QTimer* timer = TrimTimer();
    if (timer->isActive()) timer->start();
}

int HeapTrimCount() { return g_trims.load(); }

}  // namespace kalvex::heap
