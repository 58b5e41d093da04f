// OrsoloResources: the verdict icons, a tick on green and a cross on red.
#include "OrsoloResources.h"

#include <QPainter>
#include <QPainterPath>

namespace orsolo_resources {

namespace {

// Paints the two verdict icons in code, so no image files are needed; icon maps an id to
// drawVerdict, which draws a disc and then a white mark on it.
constexpr int kIconSize = 32;

QPixmap drawVerdict(bool isPassed)
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isPassed ? QColor(0x2e, 0x9d, 0x3c) : QColor(0xd3, 0x2f, 0x2f));
    // The one-pixel margin leaves the smoothed edge room inside the pixmap.
    painter.drawEllipse(QRectF(1, 1, kIconSize - 2, kIconSize - 2));
    QPen mark(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(mark);
    painter.setBrush(Qt::NoBrush);
    if (isPassed) {
        QPainterPath tick;
        // These points, like those of the cross, are fixed for a size of 32 and do not follow
        // kIconSize.
        tick.moveTo(9, 17);
        tick.lineTo(14, 22);
        tick.lineTo(23, 11);
        painter.drawPath(tick);
    } else {
        painter.drawLine(QPointF(11, 11), QPointF(21, 21));
        painter.drawLine(QPointF(21, 11), QPointF(11, 21));
    }
    return pixmap;
}

} // namespace

QPixmap icon(int id)
{
    if (id == 103)
        return drawVerdict(true);
    if (id == 102)
        return drawVerdict(false);
    return QPixmap();
}

} // namespace orsolo_resources
