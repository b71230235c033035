// SPDX-License-Identifier: MIT
// The event loop run for a while with nothing else happening, as when the user stops typing:
// for benchmarks that read what a window does (or keeps doing) after an action.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

inline void Idle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(5);
    }
}
