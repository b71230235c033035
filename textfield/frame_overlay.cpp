// SPDX-License-Identifier: MIT
#include "frame_overlay.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

namespace kalvex::textfield {

// Keeps the overlay as large as its field and on top, and paints the frame through m_drawFrame,
// fitted to whole device pixels. The filter only watches: it passes each event on, so the field
// still handles it.
bool FrameOverlay::eventFilter(QObject* watched, QEvent* event) {
    // The scroll area lays out and raises its scroll bars again on these.
    const QEvent::Type type = event->type();
    if (watched == parent() && (type == QEvent::Resize || type == QEvent::Show ||
                                type == QEvent::LayoutRequest || type == QEvent::StyleChange)) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    return QWidget::eventFilter(watched, event);
}
void FrameOverlay::paintEvent(QPaintEvent*) {
    // The scale below divides by both.
    if (width() <= 0 || height() <= 0) return;
    const qreal ratio = devicePixelRatioF();
    const QPointF origin = mapTo(window(), QPoint(0, 0));
    const QPointF end = origin + QPointF(width(), height());
    // Edges round inward. At ratio 1.25, a field from x 1 to 101 covers device pixels 1.25 to
    // 126.25, so the frame runs from 2 to 126, or 1.6 to 100.8 in logical units.
    const QPointF first(std::ceil(origin.x() * ratio) / ratio,
                        std::ceil(origin.y() * ratio) / ratio);
    const QPointF last(std::floor(end.x() * ratio) / ratio, std::floor(end.y() * ratio) / ratio);
    QPainter painter(this);
    painter.translate(first - origin);
    painter.scale((last.x() - first.x()) / width(), (last.y() - first.y()) / height());
    m_drawFrame(&painter);
}

}  // namespace kalvex::textfield
