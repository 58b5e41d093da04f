// CPieElement: see CPieElement.h. The chart was drawn with GDI+; here QPainter
// with antialiasing and linear gradients draws the same figure.
#include "CPieElement.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// NaN fails the comparison and infinity fails isfinite, so both count as 0, as a negative value
// does.
double shareValue(double v) { return std::isfinite(v) && v > 0 ? v : 0.0; }
} // namespace

CPieElement::CPieElement()
    : m_values{10, 35, 55},
      m_colors{CColor(255, 182, 74, 38), CColor(255, 254, 176, 57), CColor(255, 70, 137, 102)} {
    // Builds the brushes too: a default QBrush paints nothing, so without this call the parts
    // would stay unfilled until someone set colours.
    setColors(m_colors[0], m_colors[1], m_colors[2]);
}

void CPieElement::setValues(double value1, double value2, double value3) {
    m_values[0] = shareValue(value1);
    m_values[1] = shareValue(value2);
    m_values[2] = shareValue(value3);
}

void CPieElement::setColors(const CColor& color1, const CColor& color2, const CColor& color3) {
    m_colors[0] = color1;
    m_colors[1] = color2;
    m_colors[2] = color3;
    // The gradients run across the box of the whole ellipse, from (15, 10) to (125, 120), so the
    // three parts look lit from one side. The brushes are rebuilt only here; paint just uses them.
    const QPointF topLeft = m_centre - m_radii;
    const QPointF bottomRight = m_centre + m_radii;
    for (int i = 0; i < 3; ++i) {
        // Lightens and darkens copies, because paint still needs the plain colour in m_colors to
        // derive the edge.
        CColor light = m_colors[i];
        light.changeLuminance(0.2f);
        CColor dark = m_colors[i];
        dark.changeLuminance(-0.2f);
        QLinearGradient gradient(toPointF(topLeft), toPointF(bottomRight));
        gradient.setColorAt(0, toArgb(light));
        gradient.setColorAt(1, toArgb(dark));
        m_brushes[i] = QBrush(gradient);
    }
    m_shadowBrush = QBrush(QColor(0, 0, 0, 64));
}

// Adds up the sweeps of the earlier parts. The values 10, 35 and 55 give sweeps of 36, 126 and 198
// degrees and so starts at 10, 46 and 172.
double CPieElement::getStartDegrees(int part) const {
    double start = kStartDegrees;
    for (int i = 0; i < part; ++i)
        start += getSweepDegrees(i);
    return start;
}

double CPieElement::getSweepDegrees(int part) const {
    double sum = m_values[0] + m_values[1] + m_values[2];
    // With all values 0 this avoids a division by zero: the first two parts get no sweep and the
    // third takes the full circle.
    if (!(sum > 0) || !std::isfinite(sum))
        sum = 1;
    // The third part is what the first two leave, 10 + 360 - 172 = 198, so rounding opens no gap.
    // It asks for the start of part 2, which needs only sweeps 0 and 1, so the two methods do not
    // call each other endlessly.
    if (part < 2)
        return std::clamp(360.0 / sum * m_values[part], 0.0, 360.0);
    // the last part closes the circle
    return std::max(0.0, kStartDegrees + 360.0 - getStartDegrees(2));
}

void CPieElement::fillPie(QPainter& graphics, double startDegrees, double endDegrees, const QBrush& brush,
                          const QPointF* centre) {
    const double sweep = endDegrees - startDegrees;
    // A part without a share has no sweep and draws nothing.
    if (sweep <= 0)
        return;
    const QPointF c = centre ? *centre : m_centre;
    const QRectF box(c - m_radii, QSizeF(2 * m_radii.x(), 2 * m_radii.y()));
    QPainterPath path;
    // Starting at the centre makes arcTo add the first straight side; closing the path adds the
    // second.
    path.moveTo(c);
    // Qt counts angles counter-clockwise
    path.arcTo(box, -startDegrees, -sweep);
    path.closeSubpath();
    graphics.fillPath(path, brush);
}

QColor CPieElement::toArgbHalfAlpha(const CColor& color) {
    QColor result = toArgb(color);
    // Replaces the alpha the colour had instead of scaling it.
    result.setAlpha(128);
    return result;
}

double CPieElement::degreesToRadians(double degrees) { return degrees * std::numbers::pi / 180.0; }

void CPieElement::drawRadius(QPainter& graphics, const QPen& pen, double degrees) {
    const double a = degreesToRadians(degrees);
    graphics.setPen(pen);
    graphics.drawLine(toPointF(m_centre),
                      toPointF(QPointF(m_centre.x() + std::cos(a) * m_radii.x(), m_centre.y() + std::sin(a) * m_radii.y())));
}

void CPieElement::drawArc(QPainter& graphics, double startDegrees, double endDegrees, const QPen& pen) {
    const double sweep = endDegrees - startDegrees;
    if (sweep <= 0)
        return;
    const QRectF box(m_centre - m_radii, QSizeF(2 * m_radii.x(), 2 * m_radii.y()));
    QPainterPath path;
    // Starts the path on the arc itself; arcTo alone would first draw a line from the path's
    // origin.
    path.arcMoveTo(box, -startDegrees);
    path.arcTo(box, -startDegrees, -sweep);
    graphics.strokePath(path, pen);
}

QColor CPieElement::toArgb(const CColor& color) {
    // Drops the fraction and keeps the low eight bits, so QColor is given channels within 0..255.
    auto byte = [](float v) { return int(std::uint8_t(int(v))); };
    return QColor(byte(color.m_red), byte(color.m_green), byte(color.m_blue), byte(color.m_alpha));
}

void CPieElement::paint(CDC* dc) {
    if (!dc)
        return;
    QPainter& graphics = dc->painter();
    graphics.save();
    graphics.setRenderHint(QPainter::Antialiasing, true);
    const QPointF shadowCentre = m_centre + QPointF(3, 3);
    // The shadow goes first, so the parts cover it except for a rim at the lower right.
    fillPie(graphics, kStartDegrees, kStartDegrees + 360.0, m_shadowBrush, &shadowCentre);
    for (int i = 0; i < 3; ++i) {
        const double start = getStartDegrees(i);
        const double end = start + getSweepDegrees(i);
        fillPie(graphics, start, end, m_brushes[i], nullptr);
        CColor edge = m_colors[i];
        edge.changeLuminance(-0.3f);
        QPen pen(toArgbHalfAlpha(edge));
        pen.setWidthF(1.0);
        drawArc(graphics, start, end, pen);
    }
    // Gives the painter back without this chart's antialiasing and pen.
    graphics.restore();
}
