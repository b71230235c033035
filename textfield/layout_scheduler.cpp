// SPDX-License-Identifier: MIT
#include "layout_scheduler.h"

#include <QCoreApplication>
#include <QPointer>

#include "heap/heap_policy.h"
#include "textfield/text_field.h"

namespace kalvex::textfield {

// Queued fields share one zero-interval timer: each pass takes the front field, runs one slice of
// it and puts it back at the end while LayoutSlice() returns true.
LayoutScheduler* LayoutScheduler::Instance() {
    static QPointer<LayoutScheduler> scheduler;
    if (!scheduler) scheduler = new LayoutScheduler(QCoreApplication::instance());
    return scheduler;
}

void LayoutScheduler::Add(TextField* field) {
    if (!m_queue.contains(field)) m_queue.append(field);
    if (!m_timer.isActive()) m_timer.start(0, this);
}

void LayoutScheduler::timerEvent(QTimerEvent*) {
    if (!m_queue.isEmpty()) {
        heap::PostponeHeapTrim();  // a trim in the middle would make this pass a long one
        TextField* field = m_queue.takeFirst();
        if (field->LayoutSlice()) m_queue.append(field);
    }
    // Remove() leaves the timer running, so a pass may find the queue empty and only stop here.
    if (m_queue.isEmpty()) m_timer.stop();
}

}  // namespace kalvex::textfield
