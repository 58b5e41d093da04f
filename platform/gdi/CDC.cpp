// CDC over QPainter; see CDC.h.
#include "CDC.h"

#include <QFontMetrics>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>

// The lowest byte is red, so 0x00336699 gives red 153, green 102 and blue 51; the top byte is
// ignored and the result is opaque.
QColor colorRefToQColor(COLORREF color) {
    return QColor(int(color & 0xff), int((color >> 8) & 0xff), int((color >> 16) & 0xff));
}

QRect toQRect(const CRect& r) {
    if (isRectEmpty(r))
        return {};
    // QRect built from two points includes both corners, hence the minus one: edges 10, 10, 20, 15
    // cover x 10 to 19 and y 10 to 14, a size of 10 by 5.
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// The font is copied here, so a later setFont on the painter does not reach this object; pen and
// brush are set on the caller's painter and stay changed afterwards.
CDC::CDC(QPainter& painter) : m_painter(painter), m_font(painter.font()) {
    m_painter.setPen(QPen(Qt::black, 1));
    m_painter.setBrush(Qt::white);
}

CDC::~CDC() = default;

void CDC::SetWindowOrg(int x, int y) {
    // the painter's transform holds the origin, so every drawing call follows it
    m_painter.translate(m_windowOrg.x() - x, m_windowOrg.y() - y);
    // The translation is relative, old origin minus new, so the stored origin must match what was
    // last applied: going from 0 to 10 shifts by -10, then to 30 by another -20. A transform the
    // painter already had is kept.
    m_windowOrg = QPoint(x, y);
}

void CDC::SetPen(COLORREF color, int width) {
    QPen pen(colorRefToQColor(color));
    // Qt takes width 0 as a cosmetic pen that ignores scaling, so widths below 1 become a real
    // width of 1.
    pen.setWidth(width < 1 ? 1 : width);
    pen.setJoinStyle(Qt::MiterJoin);
    m_painter.setPen(pen);
}

void CDC::SetNullPen() { m_painter.setPen(Qt::NoPen); }

void CDC::SetBrush(COLORREF color) { m_painter.setBrush(colorRefToQColor(color)); }

void CDC::SetNullBrush() { m_painter.setBrush(Qt::NoBrush); }

void CDC::Rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top)
        return;
    if (m_painter.pen().style() == Qt::NoPen) {
        // without a pen GDI fills one pixel less on the right and bottom
        if (right - left > 1 && bottom - top > 1)
            m_painter.fillRect(QRect(left, top, right - left - 1, bottom - top - 1), m_painter.brush());
        return;
    }
    if (right - left == 1 || bottom - top == 1) {
        // a one-pixel-thin rectangle is just its outline line
        m_painter.fillRect(QRect(left, top, right - left, bottom - top), m_painter.pen().color());
        return;
    }
    // A one-pixel outline reaches one pixel past the size given to drawRect: edges 0 to 10 pass a
    // size of 9 and touch pixels 0 to 9.
    m_painter.drawRect(left, top, right - left - 1, bottom - top - 1);
}

void CDC::FillSolidRect(const CRect& r, COLORREF color) {
    const QRect q = toQRect(r);
    if (!q.isEmpty())
        m_painter.fillRect(q, colorRefToQColor(color));
}

QSize CDC::GetTextExtent(const QString& text) const {
    if (text.isEmpty())
        return {0, 0};
    const QFontMetrics metrics(m_font);
    return {metrics.horizontalAdvance(text), metrics.height()};
}

void CDC::DrawText(const QString& text, const CRect& r, bool alignRight) {
    const QRect q = toQRect(r);
    if (q.isEmpty() || text.isEmpty())
        return;
    // Saving keeps the text pen and font from replacing the pen that the next Rectangle() outlines
    // with.
    m_painter.save();
    m_painter.setFont(m_font);
    m_painter.setPen(colorRefToQColor(m_textColor));
    m_painter.drawText(q, Qt::TextSingleLine | Qt::AlignTop | (alignRight ? Qt::AlignRight : Qt::AlignLeft), text);
    m_painter.restore();
}

void CDC::DrawIcon(const QIcon& icon, int x, int y, int width, int height) {
    if (icon.isNull() || width <= 0 || height <= 0)
        return;
    icon.paint(&m_painter, QRect(x, y, width, height));
}

void GradientFill(CDC& dc, const CRect& r, COLORREF from, COLORREF to, bool horizontal) {
    const QRect q = toQRect(r);
    if (q.isEmpty())
        return;
    if (from == to) {
        dc.painter().fillRect(q, colorRefToQColor(from));
        return;
    }
    // GDI interpolates from the first pixel to the last, edges included
    QLinearGradient gradient(q.topLeft(), horizontal ? QPointF(q.right() + 1, q.top()) : QPointF(q.left(), q.bottom() + 1));
    // QRect's right and bottom are inclusive, so the axis ends one further: for pixels 0 to 99 it
    // runs from 0 to 100.
    gradient.setColorAt(0, colorRefToQColor(from));
    gradient.setColorAt(1, colorRefToQColor(to));
    dc.painter().fillRect(q, gradient);
}
