// SPDX-License-Identifier: MIT
// Runs the layout of every text field from the event loop, one slice per pass.
#pragma once

#include <QBasicTimer>
#include <QList>
#include <QObject>

namespace kalvex::textfield {

class TextField;

// The layout of every field goes on from the event loop one slice per pass, the fields taking
// turns: a decode fills three fields at once, and a slice for each in the same pass would keep a
// key press waiting three times as long.
class LayoutScheduler : public QObject {
  public:
    // The one scheduler of the application (made on first use).
    static LayoutScheduler* Instance();
    void Add(TextField* field);
    void Remove(TextField* field) { m_queue.removeAll(field); }

  protected:
    void timerEvent(QTimerEvent*) override;

  private:
    using QObject::QObject;
    QList<TextField*> m_queue;
    QBasicTimer m_timer;
};

}  // namespace kalvex::textfield
