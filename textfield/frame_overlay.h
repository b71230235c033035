// SPDX-License-Identifier: MIT
// Draws a text field's frame once more above its viewport and scroll bar, on whole device pixels.
#pragma once

#include <QAbstractScrollArea>
#include <QWidget>
#include <functional>

namespace kalvex::textfield {

// The field draws its frame itself, beneath its children, one logical pixel wide. At a scale
// such as 1.25, 1.5 or 1.75 a field's edge can fall inside a device pixel: a line drawn there
// lands on the pixel the field only half covers and is clipped away, and the viewport and the
// scroll bar, one logical pixel in, round outward onto the line's pixel and paint over it. Which
// of the four lines goes depends on where the field sits. A transparent child above the others
// draws the frame again, last, within the device pixels the field covers whole; it takes no
// input.
class FrameOverlay : public QWidget {
  public:
    FrameOverlay(QAbstractScrollArea* field, std::function<void(QPainter*)> drawFrame)
        : QWidget(field), m_drawFrame(std::move(drawFrame)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(field->rect());
        field->installEventFilter(this);
        raise();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

  private:
    std::function<void(QPainter*)> m_drawFrame;
};

}  // namespace kalvex::textfield
